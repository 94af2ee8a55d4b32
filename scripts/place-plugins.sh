#!/usr/bin/env bash
# Installs built plug-in bundles and kits for the current user, or removes them again.
#   place-plugins.sh install PLUGINS_FOLDER KITS_FOLDER
#   place-plugins.sh uninstall
# The bundles of both instruments, Trumbel and Trumbel Multi, go to ~/.lv2 and ~/.vst3
# (stripped), kits to the user's kit folder, which the program and the plug-ins search
# first. Each installed folder is recorded with a checksum of its content, and a later run
# replaces or removes a folder only while it is still exactly what was installed: kit
# folders of the user's own, even one with the name of a kit brought along, and installed
# folders the user has changed are never touched.
set -euo pipefail

# Where JUCE puts the user's application data on Linux: ~/.config, or the XDG_CONFIG_HOME
# entry of ~/.config/user-dirs.dirs when it names a folder (the environment variable of
# that name plays no part).
config_home() {
    local entry folder
    entry=$(grep -m 1 '^[[:space:]]*XDG_CONFIG_HOME' "$HOME/.config/user-dirs.dirs" 2> /dev/null) || true
    folder=${entry#*=}
    folder=${folder//\"/}
    folder=${folder//\$HOME/$HOME}
    if [ -n "$entry" ] && [ -d "$folder" ]; then echo "$folder"; else echo "$HOME/.config"; fi
}

config_home=$(config_home)
kits_root="$config_home/Orvo Zuze/Trumbel/Kits"
record="$config_home/Orvo Zuze/Trumbel/installiert.txt"
bundles=(Trumbel.lv2 TrumbelMulti.lv2 Trumbel.vst3 TrumbelMulti.vst3)
# The bundles that versions without checksums installed.
unchecked_bundles=(Trumbel.lv2 Trumbel.vst3)
# Installed folder -> checksum of its content, as the record holds them.
declare -A installed=()
# Kit folders that an earlier version recorded without a checksum.
declare -A recorded_without_checksum=()
fresh=""
bundle_left=0
trap '[ -z "$fresh" ] || rm -rf -- "$fresh"' EXIT

# Names, kinds, link targets and file contents below a folder, links never followed.
content_checksum() {
    (
        cd -- "$1" &&
            find . -mindepth 1 -printf '%y %P -> %l\0' | LC_ALL=C sort -z &&
            find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum --
    ) | sha256sum | cut -d ' ' -f 1
}

# Where a bundle of that name is installed.
bundle_destination() { echo "$HOME/.${1##*.}/$1"; }

# Whether a path ($1) is where one of the bundles named after it is installed.
bundle_place() {
    local path=$1 bundle
    shift
    for bundle in "$@"; do
        [ "$path" = "$(bundle_destination "$bundle")" ] && return 0
    done
    return 1
}

# Only the bundles and a folder directly in the kit folder, named without empty, "." or
# ".." components.
allowed() {
    local path=$1 name
    bundle_place "$path" "${bundles[@]}" && return 0
    name=${path#"$kits_root"/}
    [ "$name" != "$path" ] && [ -n "$name" ] && [ "$name" != . ] && [ "$name" != .. ] &&
        [[ $name != */* ]]
}

real_folder() { [ -d "$1" ] && [ ! -L "$1" ]; }

# Whether a folder is still exactly what was installed there: a real folder, no link.
unchanged() {
    local path=$1 checksum=$2 current
    real_folder "$path" || return 1
    current=$(content_checksum "$path") || return 1
    [ "$current" = "$checksum" ]
}

# Keeps the entries whose folders are unchanged; drops the rest and leaves their folders
# alone. Earlier versions recorded no checksums: Trumbel's two bundles, which carry this
# plug-in's own names, count as installed (those versions never installed Trumbel Multi);
# a kit folder only once install_kits finds it to be the hard-linked copy those versions
# made.
read_record() {
    local line path checksum
    [ -f "$record" ] || return 0
    while IFS= read -r line || [ -n "$line" ]; do
        path=$line checksum=""
        if [[ $line =~ ^([0-9a-f]{64})\ \ (/.*)$ ]]; then
            checksum=${BASH_REMATCH[1]} path=${BASH_REMATCH[2]}
        fi
        if ! allowed "$path"; then
            echo "Übergangen (nicht von hier installiert): $path" >&2
        elif [ -n "$checksum" ] && unchanged "$path" "$checksum"; then
            installed[$path]=$checksum
        elif [ -z "$checksum" ] && real_folder "$path" && bundle_place "$path" "${unchecked_bundles[@]}"; then
            installed[$path]=$(content_checksum "$path")
        elif [ -z "$checksum" ] && real_folder "$path" && ! bundle_place "$path" "${bundles[@]}"; then
            recorded_without_checksum[$path]=1
        elif [ -e "$path" ] || [ -L "$path" ]; then
            echo "Nicht mehr wie installiert, bleibt, wie es ist: $path" >&2
        fi
    done < "$record"
}

# Whether a folder holds exactly the files of the source folder, as hard links to them.
hard_linked_copy() {
    local source=$1 copy=$2
    [ "$(cd -- "$source" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort)" = \
        "$(cd -- "$copy" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort)" ] &&
        [ "$(cd -- "$source" && find . -type f -printf '%P %i\n' | LC_ALL=C sort)" = \
            "$(cd -- "$copy" && find . -type f -printf '%P %i\n' | LC_ALL=C sort)" ]
}

write_record() {
    local path
    mkdir -p "$(dirname "$record")"
    for path in "${!installed[@]}"; do
        printf '%s  %s\n' "${installed[$path]}" "$path"
    done | LC_ALL=C sort -k 2 > "$record.neu"
    mv "$record.neu" "$record"
}

# Whether a destination may be written: free, or still what was installed there.
placeable() {
    [ -n "${installed[$1]:-}" ] || { [ ! -e "$1" ] && [ ! -L "$1" ]; }
}

strip_libraries() {
    local library
    while IFS= read -r -d '' library; do
        strip --strip-unneeded -o "$library.stripped" "$library"
        mv "$library.stripped" "$library"
    done < <(find "$1" -name '*.so' -type f -print0)
}

# Copies a folder beside its destination first, so that a failed copy leaves the old one.
# A copy, not hard links, so that a later build cannot change what was installed. With
# "strip", its libraries are stripped.
replace_folder() {
    local source=$1 destination=$2 checksum
    mkdir -p "$(dirname "$destination")"
    fresh=$(mktemp -d "$destination.neu.XXXXXX")
    cp -a -- "$source/." "$fresh"
    if [ "${3:-}" = strip ]; then strip_libraries "$fresh"; fi
    checksum=$(content_checksum "$fresh")
    rm -rf -- "$destination"
    mv -T -- "$fresh" "$destination"
    fresh=""
    installed[$destination]=$checksum
    write_record
}

install_bundle() {
    local bundle=$1 destination=$2
    if ! placeable "$destination"; then
        echo "$destination stammt nicht von dieser Installation oder wurde verändert und bleibt," \
            "wie es ist. Entferne es selbst, damit es ersetzt werden kann." >&2
        bundle_left=1
        return
    fi
    replace_folder "$bundle" "$destination" strip
    echo "Plug-in installiert: $destination"
}

install_kits() {
    local kits=$1 kit destination
    for kit in "$kits"/*/; do
        kit=${kit%/}
        [ -f "$kit/kit.sfz" ] || continue
        destination="$kits_root/${kit##*/}"
        if [[ $destination == *$'\n'* ]]; then
            echo "Übergangen (Zeilenumbruch im Namen): $kit" >&2
            continue
        fi
        if [ -n "${recorded_without_checksum[$destination]:-}" ] && hard_linked_copy "$kit" "$destination"; then
            installed[$destination]=$(content_checksum "$destination")
        fi
        if ! placeable "$destination"; then
            echo "Der Kit-Ordner $destination gehört dem Benutzer und bleibt, wie er ist." >&2
            continue
        fi
        replace_folder "$kit" "$destination"
        echo "Kit installiert: $destination"
    done
}

install() {
    local bundle
    for bundle in "${bundles[@]}"; do
        [ -d "$1/$bundle" ] || { echo "$1 enthält kein $bundle; es wurde nichts installiert." >&2; exit 1; }
    done
    read_record
    write_record
    for bundle in "${bundles[@]}"; do
        install_bundle "$1/$bundle" "$(bundle_destination "$bundle")"
    done
    install_kits "$2"
    [ "$bundle_left" -eq 0 ]
}

uninstall() {
    local path
    read_record
    if [ ${#installed[@]} -eq 0 ]; then
        rm -f "$record"
        echo "Es ist nichts installiert."
        return
    fi
    for path in "${!installed[@]}"; do
        rm -rf -- "$path"
        echo "Entfernt: $path"
    done
    rm -f "$record"
}

case "${1:-}" in
    install)
        [ $# -eq 3 ] || { echo "Aufruf: $0 install PLUGIN-ORDNER KIT-ORDNER" >&2; exit 2; }
        install "$2" "$3"
        ;;
    uninstall)
        uninstall
        ;;
    *)
        echo "Aufruf: $0 install PLUGIN-ORDNER KIT-ORDNER | uninstall" >&2
        exit 2
        ;;
esac
