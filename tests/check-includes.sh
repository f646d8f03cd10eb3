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
# The program's entry sits on the windows and the layers below them.
if grep -H '^#include "' Varnholt.cpp | grep -v -E '#include "(ui|job|system|format)/'; then
    echo "Varnholt.cpp may include only from ui/ and the layers below it"
    status=1
fi
((status == 0)) && echo "every include names a folder its layer may use"
exit $status
