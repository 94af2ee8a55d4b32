#!/usr/bin/env bash
# Prepares the default kits once: fetches Debian's hydrogen-drumkits package (unpacked into
# third_party/hydrogen-drumkits, not installed) and imports three recorded acoustic kits
# with their curated note maps into the kit folder. Should that fail, the folder gets the
# small synthesised demo kit instead.
# Usage: default-kits.sh KIT_FOLDER TRUMBEL_KIT_TOOL
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kits_dir=$1
kit_tool=$2
hydrogen_dir="$root/third_party/hydrogen-drumkits"
# shellcheck source=debian-sid.sh
. "$root/scripts/debian-sid.sh"

# Hydrogen kit folder, map file in resources/default-kits, kit folder name.
default_kits=(
    "The Black Pearl 1.0|black-pearl.json|black-pearl"
    "ForzeeStereo|forzee-stereo.json|forzee-stereo"
    "BJA_Pacific|bja-pacific.json|pacific"
)

# Kits below hydrogen/data/drumkits, Debian's record of their licences below doc/.
fetch_hydrogen_kits() {
    if [ ! -d "$hydrogen_dir" ]; then
        sid_fetch_folder hydrogen-drumkits usr/share "$hydrogen_dir"
    fi
}

import_default_kits() {
    local entry source map folder
    for entry in "${default_kits[@]}"; do
        IFS='|' read -r source map folder <<< "$entry"
        if [ -f "$kits_dir/$folder/kit.sfz" ]; then
            continue
        fi
        fetch_hydrogen_kits
        echo "Importiere $source nach $kits_dir/$folder"
        "$kit_tool" import-hydrogen "$hydrogen_dir/hydrogen/data/drumkits/$source" "$kits_dir/$folder" \
            --map "$root/resources/default-kits/$map" 2> >(grep -v 'ohne Samples' >&2)
    done
}

# In a subshell of its own so that its first failure ends the import, not the script.
set +e
(set -e; import_default_kits)
imported=$?
set -e
if [ "$imported" -ne 0 ]; then
    echo "Die Standard-Kits konnten nicht vorbereitet werden; Trumbel spielt das synthetische Demo-Kit." >&2
    if [ ! -f "$kits_dir/demo/kit.sfz" ]; then
        "$kit_tool" demo "$kits_dir/demo"
    fi
fi
