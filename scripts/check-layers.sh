#!/usr/bin/env bash
# Checks that no include runs back up the layers of src/ (the order of TARVELIN_AREAS in
# src/CMakeLists.txt, the bottom first): a file may include only its own area and the areas
# below it; the two front ends (app, console) never include each other; the core (any file not
# under a ui/ folder) includes no ui/ header and no Qt header. Prints each include that breaks a
# rule and exits 1 when there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/src"

# The layers, read from the build so that they are written down once.
read -r -a areas < <(sed -n 's/^set(TARVELIN_AREAS \(.*\))$/\1/p' "$src/CMakeLists.txt")
if ((${#areas[@]} == 0)); then
    echo "check-layers: no TARVELIN_AREAS in src/CMakeLists.txt" >&2
    exit 2
fi
declare -A rank
for i in "${!areas[@]}"; do
    rank[${areas[$i]}]=$i
done
frontEnds="app console"

bad=0
while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    [[ "$rel" == */* ]] || continue  # main.cpp sits above every layer
    area="${rel%%/*}"
    if [[ -z "${rank[$area]+x}" ]]; then
        echo "$rel: the folder $area is not one of TARVELIN_AREAS"
        bad=1
        continue
    fi
    inUi=no
    [[ "$rel" == */ui/* ]] && inUi=yes
    lineNo=0
    while IFS= read -r line; do
        lineNo=$((lineNo + 1))
        [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+) ]] || continue
        target="${BASH_REMATCH[2]}"
        if [[ "${BASH_REMATCH[1]}" == "<" ]]; then
            if [[ "$inUi" == no && "$target" =~ ^Q[A-Za-z]*($|/) ]]; then
                echo "$rel:$lineNo: the core includes Qt's <$target>"
                bad=1
            fi
            continue
        fi
        [[ "$target" == */* ]] || continue
        theirs="${target%%/*}"
        [[ -n "${rank[$theirs]+x}" ]] || continue
        if [[ "$inUi" == no && "$target" == */ui/* ]]; then
            echo "$rel:$lineNo: the core includes the widget header \"$target\""
            bad=1
        elif [[ "$theirs" != "$area" && " $frontEnds " == *" $area "* && " $frontEnds " == *" $theirs "* ]]; then
            echo "$rel:$lineNo: the front end $area includes the front end $theirs (\"$target\")"
            bad=1
        elif ((${rank[$theirs]} > ${rank[$area]})); then
            echo "$rel:$lineNo: $area includes \"$target\" from $theirs, a layer above it"
            bad=1
        fi
    done <"$file"
done < <(find "$src" \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

exit "$bad"
