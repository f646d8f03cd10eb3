#!/usr/bin/env bash
# Each layer includes only its own headers and those of the layers below it,
# so the page and the command line can build the core without the windows,
# and recover never reaches into a front end.
# Usage: check-includes.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# A folder and the folders it may include from.
declare -A allowed=(
    [format]="format"
    [recover]="recover format"
    [system]="system"
    [job]="job system format"
    [cli]="cli recover system format"
    [ui]="ui job system format"
    [web]="web recover format"
)

status=0
for layer in "${!allowed[@]}"; do
    while IFS= read -r line; do
        file=${line%%:*}
        target=${line#*#include \"}
        folder=${target%%/*}
        [[ $target == */* ]] || continue # a generated header beside the source (ui_Main.h)
        if [[ " ${allowed[$layer]} " != *" $folder "* ]]; then
            echo "$file includes $target: $layer/ may include only from ${allowed[$layer]}"
            status=1
        fi
    done < <(grep -rH '^#include "' --include='*.cpp' --include='*.h' "$layer" || true)
done
# Inside recover/, each file includes only the headers below its own (and
# its own header): the shared types under everything, the ranking under the
# verdict, the verdict under the pool and the report. A file not placed here
# is reported, so that a new one takes its place.
declare -A level=(
    [Setting]=0 [ByteModelTable]=0 [kinds]=0
    [Ranking]=1 [Fourier]=1 [TextEncodings]=1 [Compress]=1
    [ByteModel]=2 [Verdict]=2
    [Witnesses]=3 [Payload]=3
    [Recover]=4
    [Pool]=5 [Report]=5
)
# The level of a path under recover/: kinds/ is one level of its own.
level_of() {
    local path=${1#recover/}
    [[ $path == kinds/* ]] && path=kinds
    path=${path%%.*}
    echo "${level[$path]:-}"
}
while IFS= read -r line; do
    file=${line%%:*}
    target=${line#*#include \"}
    target=${target%%\"*}
    [[ $target == recover/* ]] || continue
    from=$(level_of "$file")
    to=$(level_of "$target")
    if [[ -z $from || -z $to ]]; then
        echo "$file includes $target: place each file of recover/ in tests/check-includes.sh"
        status=1
    elif ((to >= from)) && [[ ${file%.*} != "${target%.*}" ]] &&
        ! [[ $file == recover/kinds/* && $target == recover/kinds/* ]]; then
        echo "$file includes $target: recover/ includes only what lies below it"
        status=1
    fi
done < <(grep -rH '^#include "' --include='*.cpp' --include='*.h' recover || true)
# The program's entry sits on the windows and the layers below them.
if grep -H '^#include "' Varnholt.cpp | grep -v -E '#include "(ui|job|system|format)/'; then
    echo "Varnholt.cpp may include only from ui/ and the layers below it"
    status=1
fi
((status == 0)) && echo "every include names a folder its layer may use"
exit $status
