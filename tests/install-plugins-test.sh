#!/usr/bin/env bash
# Installing the plug-ins for a user: stripped bundles that show their hosts the entry
# points only, the kits beside the user's own, a second run that replaces what it brought
# and keeps the user's kits, and an uninstall that removes exactly what was installed.
# Usage: install-plugins-test.sh PLACE_PLUGINS PLUGINS_FOLDER TRUMBEL_KIT
set -uo pipefail

place=$1 plugins=$2 kit_tool=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FEHLGESCHLAGEN: $*" >&2
    exit 1
}

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
kits="$XDG_CONFIG_HOME/Orvo Zuze/Trumbel/Kits"
lv2="$HOME/.lv2/Trumbel.lv2"
vst3="$HOME/.vst3/Trumbel.vst3"
mkdir -p "$kits/mein-kit" "$kits/zweites" "$work/source/kits"
echo "eigenes" > "$kits/mein-kit/kit.sfz"
echo "eigenes" > "$kits/zweites/kit.sfz"
"$kit_tool" demo "$work/source/kits/demo" > /dev/null || fail "Demo-Kit nicht geschrieben"
"$kit_tool" demo "$work/source/kits/zweites" > /dev/null || fail "Demo-Kit nicht geschrieben"

exported() { nm -D --defined-only "$1" | awk '{ print $3 }' | sort | tr '\n' ' '; }

check_bundle() {
    local library=$1 entries=$2
    [ -f "$library" ] || fail "$library fehlt"
    readelf -S "$library" | grep -q '\.symtab' && fail "$library ist nicht gestrippt"
    [ "$(exported "$library")" = "$entries" ] || fail "$library exportiert: $(exported "$library")"
}

check_installed() {
    check_bundle "$lv2/Trumbel.so" "lv2_descriptor lv2ui_descriptor "
    check_bundle "$vst3/Contents/x86_64-linux/Trumbel.so" "GetPluginFactory ModuleEntry ModuleExit "
    [ -f "$lv2/manifest.ttl" ] && [ -f "$vst3/Contents/Resources/moduleinfo.json" ] ||
        fail "Beschreibung der Bundles fehlt"
    cmp -s "$kits/demo/kit.sfz" "$work/source/kits/demo/kit.sfz" || fail "Demo-Kit nicht installiert"
    grep -qx eigenes "$kits/mein-kit/kit.sfz" && grep -qx eigenes "$kits/zweites/kit.sfz" ||
        fail "Ein Kit des Benutzers wurde verändert"
}

"$place" install "$plugins" "$work/source/kits" || fail "Erste Installation"
check_installed
# The build output itself stays as it was built.
readelf -S "$plugins/Trumbel.lv2/Trumbel.so" | grep -q '\.symtab' || fail "Der Build wurde gestrippt"

echo "alt" > "$lv2/veraltet"
echo "alt" > "$kits/demo/veraltet"
"$place" install "$plugins" "$work/source/kits" || fail "Zweite Installation"
check_installed
[ -e "$lv2/veraltet" ] || [ -e "$kits/demo/veraltet" ] && fail "Die zweite Installation hat nicht ersetzt"

"$place" uninstall || fail "Deinstallation"
[ -e "$lv2" ] || [ -e "$vst3" ] || [ -e "$kits/demo" ] && fail "Nach der Deinstallation ist noch etwas da"
[ -f "$kits/mein-kit/kit.sfz" ] && [ -f "$kits/zweites/kit.sfz" ] || fail "Die Deinstallation hat Kits des Benutzers entfernt"
"$place" uninstall | grep -q "nichts installiert" || fail "Zweite Deinstallation"
echo "Installation, Ersetzen und Deinstallation wie erwartet."
