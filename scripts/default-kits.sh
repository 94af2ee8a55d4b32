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

# A kit folder imported here carries a stamp: the checksums of the map file and of the tool
# that imported it, then the checksum of the kit.sfz and info.json it wrote. A changed map or
# tool imports the kit again, but only while the folder is still what was imported (a folder
# from before the stamps: while its kit.sfz says it was imported from Hydrogen); a kit folder
# of the user's own, or an imported one the user has changed, is left alone.
stamp_file=.trumbel-import
import_marker='imported from Hydrogen by trumbel-kit import-hydrogen'

inputs_checksum() {
    cat "$1" "$kit_tool" | sha256sum | cut -d' ' -f1
}

content_checksum() {
    cat "$1/kit.sfz" "$1/info.json" 2> /dev/null | sha256sum | cut -d' ' -f1
}

# Prints "import", "current" or "keep" for the kit folder and its map file.
import_state() {
    local folder=$1 map=$2
    if [ ! -e "$folder" ]; then
        echo import
    elif [ -f "$folder/$stamp_file" ]; then
        local inputs content
        { read -r inputs; read -r content; } < "$folder/$stamp_file"
        if [ "$content" != "$(content_checksum "$folder")" ]; then
            echo keep
        elif [ "$inputs" = "$(inputs_checksum "$map")" ]; then
            echo current
        else
            echo import
        fi
    elif head -n 1 "$folder/kit.sfz" 2> /dev/null | grep -qF "$import_marker"; then
        echo import
    else
        echo keep
    fi
}

# Imports into a folder beside the kit folder (where no kit is searched), stamps it and puts
# it in place of the old import, so that the kit folder is complete at every moment.
import_kit() {
    local source=$1 map=$2 folder=$3
    local work
    work=$(mktemp -d "$(dirname "$kits_dir")/.kit-import.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    "$kit_tool" import-hydrogen "$source" "$work/kit" --map "$map" 2> >(grep -v 'ohne Samples' >&2)
    printf '%s\n%s\n' "$(inputs_checksum "$map")" "$(content_checksum "$work/kit")" > "$work/kit/$stamp_file"
    if [ -e "$folder" ]; then
        mv "$folder" "$work/old"
    fi
    mv "$work/kit" "$folder"
    rm -rf "$work"
    trap - EXIT
}

import_default_kits() {
    local entry source map folder state
    mkdir -p "$kits_dir"
    for entry in "${default_kits[@]}"; do
        IFS='|' read -r source map folder <<< "$entry"
        map="$root/resources/default-kits/$map"
        state=$(import_state "$kits_dir/$folder" "$map")
        if [ "$state" = keep ]; then
            echo "$kits_dir/$folder ist nicht der unveränderte Import dieses Skripts und bleibt, wie er ist." >&2
        fi
        if [ "$state" != import ]; then
            continue
        fi
        fetch_hydrogen_kits
        echo "Importiere $source nach $kits_dir/$folder"
        import_kit "$hydrogen_dir/hydrogen/data/drumkits/$source" "$map" "$kits_dir/$folder"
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
