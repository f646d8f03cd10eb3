#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what a desktop needs:
# the executable named by the menu entry, the icon it names in the hicolor
# theme, the help file where the installed program looks for it, and entry and
# metainfo accepted by the desktop's validators.
# Usage: check-install.sh BUILD_DIR BINDIR DATADIR HELP_DIR HELP_NAME APP_ID
set -euo pipefail
build=$1 bindir=$2 datadir=$3 helpdir=$4 helpname=$5 appid=$6

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" >/dev/null

fail=0
need() {
    if [[ ! -f $1 ]]; then
        echo "missing after install: ${1#"$stage"}"
        fail=1
    fi
}

desktop=$stage$datadir/applications/$appid.desktop
metainfo=$stage$datadir/metainfo/$appid.metainfo.xml
need "$desktop"
need "$metainfo"
need "$stage$helpdir/$helpname"
need "$stage$datadir/doc/varnholt/copyright"
need "$stage$datadir/doc/varnholt/changelog.Debian.gz"
need "$stage$datadir/man/man1/Varnholt.1.gz"
need "$stage$datadir/man/man1/varnholt.1.gz"
if [[ $(readlink "$stage$bindir/varnholt") != Varnholt ]]; then
    echo "missing after install: the lowercase command $bindir/varnholt -> Varnholt"
    fail=1
fi
[[ $fail -eq 0 ]] || exit 1

exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
if [[ ! -x $stage$bindir/$exec_name ]]; then
    echo "the menu entry's Exec=$exec_name is not an executable in $bindir"
    fail=1
fi
need "$stage$datadir/icons/hicolor/scalable/apps/$icon_name.svg"
for size in 16 22 24 32 48 64 128 256; do
    png=$stage$datadir/icons/hicolor/${size}x${size}/apps/$icon_name.png
    need "$png"
    if [[ -f $png ]] && ! file "$png" | grep -q "PNG image data, $size x $size,"; then
        echo "$png is not a $size x $size PNG"
        fail=1
    fi
done
[[ $fail -eq 0 ]] || exit 1

if ! command -v desktop-file-validate >/dev/null || ! command -v appstreamcli >/dev/null; then
    echo "SKIP: desktop-file-validate or appstreamcli missing (scripts/setup installs them)"
    exit 77
fi
desktop-file-validate "$desktop"
appstreamcli validate --no-net --explain "$metainfo"
