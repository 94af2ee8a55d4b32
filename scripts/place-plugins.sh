#!/usr/bin/env bash
# Installs built plug-in bundles and kits for the current user, or removes them again.
#   place-plugins.sh install PLUGINS_FOLDER KITS_FOLDER
#   place-plugins.sh uninstall
# Bundles go to ~/.lv2 and ~/.vst3 (stripped), kits to the user's kit folder, which the
# program and the plug-ins search first. What was installed is recorded, so that a second
# run replaces it and an uninstall removes it and nothing else: kit folders of the user's
# own, even one with the same name as a kit brought along, are never touched.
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
installed=()

recorded() {
    [ -f "$record" ] && grep -Fxq -- "$1" "$record"
}

# Copies a folder beside its destination first, so that a failed copy leaves the old one.
replace_folder() {
    local source=$1 destination=$2 fresh
    mkdir -p "$(dirname "$destination")"
    fresh="$destination.neu.$$"
    rm -rf "$fresh"
    cp -al "$source" "$fresh" 2> /dev/null || { rm -rf "$fresh"; cp -a "$source" "$fresh"; }
    rm -rf "$destination"
    mv "$fresh" "$destination"
    installed+=("$destination")
}

install_bundle() {
    local bundle=$1 destination=$2 library
    replace_folder "$bundle" "$destination"
    # A stripped copy, never the hard-linked build output itself.
    while IFS= read -r -d '' library; do
        strip --strip-unneeded -o "$library.stripped" "$library"
        mv "$library.stripped" "$library"
    done < <(find "$destination" -name '*.so' -type f -print0)
}

install_kits() {
    local kits=$1 kit destination
    for kit in "$kits"/*/; do
        kit=${kit%/}
        [ -f "$kit/kit.sfz" ] || continue
        destination="$kits_root/$(basename "$kit")"
        if [ -e "$destination" ] && ! recorded "$destination"; then
            echo "Der Kit-Ordner $destination gehört dem Benutzer und bleibt, wie er ist." >&2
            continue
        fi
        replace_folder "$kit" "$destination"
        echo "Kit installiert: $destination"
    done
}

write_record() {
    mkdir -p "$(dirname "$record")"
    {
        [ -f "$record" ] && cat "$record"
        printf '%s\n' "${installed[@]}"
    } | sort -u > "$record.neu"
    mv "$record.neu" "$record"
}

# Removes only recorded paths, and only inside the folders this script installs into.
uninstall() {
    local path
    if [ ! -f "$record" ]; then
        echo "Es ist nichts installiert."
        return
    fi
    while IFS= read -r path; do
        case "$path" in
            "$HOME/.lv2/Trumbel.lv2" | "$HOME/.vst3/Trumbel.vst3" | "$kits_root"/?*) ;;
            *) echo "Übergangen (nicht von hier installiert): $path" >&2; continue ;;
        esac
        case "$path" in */../* | */..) continue ;; esac
        rm -rf -- "$path"
        echo "Entfernt: $path"
    done < "$record"
    rm -f "$record"
}

case "${1:-}" in
    install)
        [ $# -eq 3 ] || { echo "Aufruf: $0 install PLUGIN-ORDNER KIT-ORDNER" >&2; exit 2; }
        install_bundle "$2/Trumbel.lv2" "$HOME/.lv2/Trumbel.lv2"
        install_bundle "$2/Trumbel.vst3" "$HOME/.vst3/Trumbel.vst3"
        echo "Plug-ins installiert: $HOME/.lv2/Trumbel.lv2, $HOME/.vst3/Trumbel.vst3"
        install_kits "$3"
        write_record
        ;;
    uninstall)
        uninstall
        ;;
    *)
        echo "Aufruf: $0 install PLUGIN-ORDNER KIT-ORDNER | uninstall" >&2
        exit 2
        ;;
esac
