#!/usr/bin/env bash
# Installs the cli component alone into a scratch DESTDIR and checks that it
# is complete (program, manual page, copyright) and needs no display
# libraries, so the varnholt-cli package installs on a server.
# Usage: check-install.sh BUILD_DIR BINDIR MANDIR DATADIR
set -euo pipefail
build=$1 bindir=$2 mandir=$3 datadir=$4

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --component cli >/dev/null

fail=0
for f in "$bindir/varnholt-cli" "$mandir/man1/varnholt-cli.1.gz" "$datadir/doc/varnholt-cli/copyright" \
    "$datadir/doc/varnholt-cli/changelog.Debian.gz"; do
    if [[ ! -f $stage$f ]]; then
        echo "missing after install: $f"
        fail=1
    fi
done
[[ $fail -eq 0 ]] || exit 1

extra=$(cd "$stage" && find . -type f | sort | grep -v -e "/varnholt-cli$" -e "/varnholt-cli.1.gz$" \
    -e "/doc/varnholt-cli/copyright$" -e "/doc/varnholt-cli/changelog.Debian.gz$" \
    -e "/lintian/overrides/varnholt-cli$" || true)
if [[ -n $extra ]]; then
    echo "the cli component installs more than the command line: $extra"
    exit 1
fi

if ldd "$stage$bindir/varnholt-cli" | grep -E "libQt6(Gui|Widgets)|libX11|libxcb|libGL|libEGL"; then
    echo "varnholt-cli links display libraries"
    exit 1
fi

"$stage$bindir/varnholt-cli" --help | grep -q "recover"
if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$stage$mandir/man1/varnholt-cli.1.gz" 2>/dev/null | grep -q "RECOVER"
fi
