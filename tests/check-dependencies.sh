#!/usr/bin/env bash
# A layer below the windows may use the standard library and the OS only.
# Every symbol the libraries leave undefined among themselves must come from
# the C++ runtime or the C library (or the start files and, in a sanitizer
# build, the sanitizers).
# Usage: check-dependencies.sh CXX_COMPILER LIBRARY.a...
set -euo pipefail
cxx=$1
shift
libs=("$@")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Defined by the runtime libraries the compiler links a C++ program with.
for so in libstdc++.so.6 libm.so.6 libc.so.6 libgcc_s.so.1; do
    path=$("$cxx" -print-file-name="$so")
    [[ -f $path ]] || { echo "cannot find $so"; exit 2; }
    nm -D --defined-only "$path" | awk '{print $NF}' | sed 's/@.*//'
done | sort -u >"$tmp/runtime"

# Undefined in some object of the library and defined in none of them.
nm --defined-only "${libs[@]}" 2>/dev/null | awk 'NF == 3 {print $3}' | sort -u >"$tmp/defined"
nm --undefined-only "${libs[@]}" 2>/dev/null | awk '$1 == "U" {print $2}' | sort -u >"$tmp/undefined"
comm -23 "$tmp/undefined" "$tmp/defined" >"$tmp/external"

comm -23 "$tmp/external" "$tmp/runtime" |
    grep -v -E '^(__asan_|__ubsan_|__sanitizer_|__lsan_|__dso_handle$|_GLOBAL_OFFSET_TABLE_$)' >"$tmp/foreign" || true

if [[ -s $tmp/foreign ]]; then
    echo "${libs[*]} use symbols from outside the standard library and the OS:"
    c++filt <"$tmp/foreign" | sed 's/^/  /'
    exit 1
fi
echo "$(wc -l <"$tmp/external") external symbols, all from the standard library or the OS"
