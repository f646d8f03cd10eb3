#!/usr/bin/env bash
# Installs the cli component alone into a scratch DESTDIR and checks that it
# is complete (program, manual page, shell completion) and links only the C
# and C++ runtime (libmagic is opened when recover needs it), so the
# varnholt-cli package installs anywhere and starts at once.
# Usage: check-install.sh BUILD_DIR BINDIR MANDIR DATADIR
set -euo pipefail
build=$1 bindir=$2 mandir=$3 datadir=$4

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --component cli >/dev/null

fail=0
bash_completion=$datadir/bash-completion/completions/varnholt-cli
for f in "$bindir/varnholt-cli" "$mandir/man1/varnholt-cli.1.gz" "$bash_completion" \
    "$datadir/zsh/vendor-completions/_varnholt-cli" \
    "$datadir/fish/vendor_completions.d/varnholt-cli.fish"; do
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

if ldd "$stage$bindir/varnholt-cli" |
    grep -v -E "linux-vdso|ld-linux|lib(c|m|stdc\+\+|gcc_s|asan|ubsan)\.so"; then
    echo "varnholt-cli links more than the C and C++ runtime"
    exit 1
fi

# bash takes the completion, and completes commands and options with it.
completes() {
    bash -c 'source "$1"; complete -p varnholt-cli >/dev/null || exit 1
             COMP_WORDS=("${@:2}"); COMP_CWORD=$(($# - 2)); _varnholt_cli
             echo "${COMPREPLY[*]}"' bash "$stage$bash_completion" varnholt-cli "$@"
}
[[ $(completes de) == decrypt ]] || { echo "bash completion: no command"; exit 1; }
[[ $(completes encrypt --pass) == "--password-file --password-stdin" ]] ||
    { echo "bash completion: no options"; exit 1; }
[[ $(completes encrypt --codepage windows-125) == *windows-1251* ]] ||
    { echo "bash completion: no code pages"; exit 1; }
# zsh and fish, where installed, at least read theirs.
if command -v zsh >/dev/null; then zsh -n "$stage$datadir/zsh/vendor-completions/_varnholt-cli"; fi
if command -v fish >/dev/null; then fish -n "$stage$datadir/fish/vendor_completions.d/varnholt-cli.fish"; fi

"$stage$bindir/varnholt-cli" --help | grep -q "recover"
if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$stage$mandir/man1/varnholt-cli.1.gz" 2>/dev/null | grep -q "RECOVER"
fi
