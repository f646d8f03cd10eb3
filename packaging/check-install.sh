#!/usr/bin/env bash
# Checks what a desktop needs of an install: the executable named by the menu
# entry, the icon it names in the hicolor theme, the help file where the
# installed program looks for it, the manual pages, and entry and metainfo
# accepted by the desktop's validators.
#
# Usage: check-install.sh BUILD_DIR BINDIR DATADIR HELP_DIR HELP_NAME APP_ID
#   installs the build into a scratch DESTDIR and checks that (CTest);
# or:    check-install.sh --debs DIR
#   unpacks the two Debian packages in DIR (scripts/package makes them) and
#   checks the same, and besides each package's file list and relations.
set -euo pipefail

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail=0
complain() {
    echo "$*"
    fail=1
}

# The file list of a package, one path a line, sorted; links as "path -> target".
deb_files() {
    dpkg-deb --fsys-tarfile "$1" | tar -tvf - |
        awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); sub(/^\./, ""); print }' | sort
}

# Compares a package's files with the expected list; lines of the expected
# list ending in " (optional)" may be absent.
check_files() {
    local deb=$1 expected=$2 name
    name=$(dpkg-deb -f "$deb" Package)
    local got
    got=$(deb_files "$deb")
    local missing extra
    missing=$(comm -23 <(grep -v ' (optional)$' <<<"$expected" | sort) <(echo "$got"))
    extra=$(comm -13 <(sed 's/ (optional)$//' <<<"$expected" | sort) <(echo "$got"))
    [[ -z $missing ]] || complain "$name lacks:"$'\n'"$missing"
    [[ -z $extra ]] || complain "$name has files it should not:"$'\n'"$extra"
}

# field PACKAGE.deb FIELD: the field's package names, one a line.
relations() {
    dpkg-deb -f "$1" "$2" | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | grep -v '^$' || true
}

if [[ ${1-} == --debs ]]; then
    dir=$2
    bindir=/usr/bin datadir=/usr/share helpdir=/usr/share/varnholt helpname=varnholt.html
    appid=invalid.varnholt.Varnholt
    debs=("$dir"/varnholt_*.deb)
    cli_debs=("$dir"/varnholt-cli_*.deb)
    [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "not one varnholt_*.deb in $dir"; exit 1; }
    [[ ${#cli_debs[@]} -eq 1 && -f ${cli_debs[0]} ]] || { echo "not one varnholt-cli_*.deb in $dir"; exit 1; }
    deb=${debs[0]} cli_deb=${cli_debs[0]}

    icons=$(printf '/usr/share/icons/hicolor/%sx%s/apps/varnholt.png\n' 16 16 22 22 24 24 32 32 48 48 64 64 128 128 256 256)
    check_files "$deb" "/usr/bin/Varnholt
/usr/bin/varnholt -> Varnholt
/usr/share/applications/$appid.desktop
/usr/share/doc/varnholt/changelog.Debian.gz
/usr/share/doc/varnholt/copyright
/usr/share/icons/hicolor/scalable/apps/varnholt.svg
$icons
/usr/share/lintian/overrides/varnholt
/usr/share/man/man1/Varnholt.1.gz
/usr/share/man/man1/varnholt.1.gz -> Varnholt.1.gz
/usr/share/metainfo/$appid.metainfo.xml
/usr/share/varnholt/varnholt-web.html
/usr/share/varnholt/varnholt.html"
    check_files "$cli_deb" "/usr/bin/varnholt-cli
/usr/share/doc/varnholt-cli/changelog.Debian.gz
/usr/share/doc/varnholt-cli/copyright
/usr/share/lintian/overrides/varnholt-cli
/usr/share/man/man1/varnholt-cli.1.gz
/usr/share/bash-completion/completions/varnholt-cli (optional)
/usr/share/zsh/vendor-completions/_varnholt-cli (optional)
/usr/share/fish/vendor_completions.d/varnholt-cli.fish (optional)"

    # Depends come from the libraries the programs link (dpkg-shlibdeps), so
    # both name the C library; the window needs the Arial-metric face its
    # layout is measured in; the command line nothing of a display.
    need_rel() { relations "$1" "$2" | grep -qx "$3" || complain "$(dpkg-deb -f "$1" Package): $2 lacks $3"; }
    need_rel "$deb" Depends libc6
    need_rel "$deb" Depends libqt6widgets6
    need_rel "$deb" Depends fonts-liberation2
    need_rel "$deb" Recommends xdg-utils
    need_rel "$deb" Recommends varnholt-cli
    need_rel "$deb" Suggests qt6-wayland
    need_rel "$cli_deb" Depends libc6
    need_rel "$cli_deb" Suggests varnholt
    if display=$(relations "$cli_deb" Depends | grep -E '^(libqt6(gui|widgets)|libx|libgl|libegl|libwayland|fonts-)'); then
        complain "varnholt-cli depends on display packages: $display"
    fi
    for d in "$deb" "$cli_deb"; do
        [[ -z $(dpkg-deb -f "$d" Pre-Depends) ]] || complain "$(dpkg-deb -f "$d" Package) has Pre-Depends"
    done
    for d in "$deb" "$cli_deb"; do dpkg-deb -x "$d" "$stage"; done
else
    build=$1 bindir=$2 datadir=$3 helpdir=$4 helpname=$5 appid=$6
    DESTDIR=$stage cmake --install "$build" >/dev/null
fi

need() {
    [[ -f $1 ]] || complain "missing after install: ${1#"$stage"}"
}

desktop=$stage$datadir/applications/$appid.desktop
metainfo=$stage$datadir/metainfo/$appid.metainfo.xml
need "$desktop"
need "$metainfo"
need "$stage$helpdir/$helpname"
need "$stage$datadir/man/man1/Varnholt.1.gz"
need "$stage$datadir/man/man1/varnholt.1.gz"
if [[ $(readlink "$stage$bindir/varnholt") != Varnholt ]]; then
    complain "missing after install: the lowercase command $bindir/varnholt -> Varnholt"
fi
[[ $fail -eq 0 ]] || exit 1

exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
if [[ ! -x $stage$bindir/$exec_name ]]; then
    complain "the menu entry's Exec=$exec_name is not an executable in $bindir"
fi
need "$stage$datadir/icons/hicolor/scalable/apps/$icon_name.svg"
for size in 16 22 24 32 48 64 128 256; do
    png=$stage$datadir/icons/hicolor/${size}x${size}/apps/$icon_name.png
    need "$png"
    if [[ -f $png ]] && ! file "$png" | grep -q "PNG image data, $size x $size,"; then
        complain "$png is not a $size x $size PNG"
    fi
done
[[ $fail -eq 0 ]] || exit 1

if ! command -v desktop-file-validate >/dev/null || ! command -v appstreamcli >/dev/null; then
    echo "SKIP: desktop-file-validate or appstreamcli missing (scripts/setup installs them)"
    exit 77
fi
desktop-file-validate "$desktop"
appstreamcli validate --no-net --explain "$metainfo"
