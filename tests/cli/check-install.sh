#!/usr/bin/env bash
# Installs the cli component alone into a scratch DESTDIR and checks that it
# is complete (program, manual page) and needs no display libraries, so the
# varnholt-cli package installs on a server.
# Usage: check-install.sh BUILD_DIR BINDIR MANDIR DATADIR
set -euo pipefail
build=$1 bindir=$2 mandir=$3 datadir=$4

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --component cli >/dev/null

fail=0
for f in "$bindir/varnholt-cli" "$mandir/man1/varnholt-cli.1.gz"; do
    if [[ ! -f $stage$f ]]; then
        echo "missing after install: $f"
        fail=1
    fi
done
[[ $fail -eq 0 ]] || exit 1

# Besides the program and its manual page: its shell completions.
extra=$(cd "$stage" && find . -type f | sort | grep -v -e "/bin/varnholt-cli$" -e "/man1/varnholt-cli.1.gz$" \
    -e "/completions/varnholt-cli$" -e "/vendor-completions/_varnholt-cli$" \
    -e "/vendor_completions.d/varnholt-cli.fish$" || true)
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
