#!/usr/bin/env bash
# Installing the plug-ins for a user: stripped bundles of both instruments, Trumbel and
# Trumbel Multi, that show their hosts the entry points only, the kits beside the user's own, a second run that replaces what it brought
# and keeps the user's kits, and an uninstall that removes exactly what was installed:
# nothing the user has made or changed, and nothing a record line names outside the folders
# installed into.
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
lv2_multi="$HOME/.lv2/TrumbelMulti.lv2"
vst3_multi="$HOME/.vst3/TrumbelMulti.vst3"
mkdir -p "$kits/mein-kit" "$kits/zweites" "$work/source/kits"
echo "eigenes" > "$kits/mein-kit/kit.sfz"
echo "eigenes" > "$kits/zweites/kit.sfz"
"$kit_tool" demo "$work/source/kits/demo" > /dev/null || fail "Demo-Kit nicht geschrieben"
"$kit_tool" demo "$work/source/kits/zweites" > /dev/null || fail "Demo-Kit nicht geschrieben"

# Small bundles, for an earlier version and where the build's bundles are not needed.
for name in Trumbel TrumbelMulti; do
    mkdir -p "$work/small/$name.lv2" "$work/small/$name.vst3/Contents/Resources"
    echo "manifest" > "$work/small/$name.lv2/manifest.ttl"
    echo "{}" > "$work/small/$name.vst3/Contents/Resources/moduleinfo.json"
done
mkdir -p "$work/small-kits/demo"
echo "mitgebracht" > "$work/small-kits/demo/kit.sfz"

# Whether any of the installed bundles is still there.
bundle_left() { [ -e "$lv2" ] || [ -e "$vst3" ] || [ -e "$lv2_multi" ] || [ -e "$vst3_multi" ]; }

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
    check_bundle "$lv2_multi/TrumbelMulti.so" "lv2_descriptor lv2ui_descriptor "
    check_bundle "$vst3_multi/Contents/x86_64-linux/TrumbelMulti.so" "GetPluginFactory ModuleEntry ModuleExit "
    [ -f "$lv2/manifest.ttl" ] && [ -f "$vst3/Contents/Resources/moduleinfo.json" ] &&
        [ -f "$lv2_multi/manifest.ttl" ] && [ -f "$vst3_multi/Contents/Resources/moduleinfo.json" ] ||
        fail "Beschreibung der Bundles fehlt"
    cmp -s "$kits/demo/kit.sfz" "$work/source/kits/demo/kit.sfz" || fail "Demo-Kit nicht installiert"
    grep -qx eigenes "$kits/mein-kit/kit.sfz" && grep -qx eigenes "$kits/zweites/kit.sfz" ||
        fail "Ein Kit des Benutzers wurde verändert"
}

"$place" install "$plugins" "$work/source/kits" || fail "Erste Installation"
check_installed
# The build output itself stays as it was built.
readelf -S "$plugins/Trumbel.lv2/Trumbel.so" | grep -q '\.symtab' || fail "Der Build wurde gestrippt"

# An earlier version brought a file that the current one no longer has.
cp -a "$work/small" "$work/older" && cp -a "$work/source/kits" "$work/older-kits" || fail "Kopie"
echo "alt" > "$work/older/Trumbel.lv2/veraltet"
echo "alt" > "$work/older/TrumbelMulti.vst3/veraltet"
echo "alt" > "$work/older-kits/demo/veraltet"
"$place" install "$work/older" "$work/older-kits" > /dev/null 2>&1 || fail "Installation der älteren Version"
"$place" install "$plugins" "$work/source/kits" || fail "Zweite Installation"
check_installed
[ -e "$lv2/veraltet" ] || [ -e "$vst3_multi/veraltet" ] || [ -e "$kits/demo/veraltet" ] &&
    fail "Die zweite Installation hat nicht ersetzt"

"$place" uninstall || fail "Deinstallation"
bundle_left || [ -e "$kits/demo" ] && fail "Nach der Deinstallation ist noch etwas da"
[ -f "$kits/mein-kit/kit.sfz" ] && [ -f "$kits/zweites/kit.sfz" ] || fail "Die Deinstallation hat Kits des Benutzers entfernt"
"$place" uninstall | grep -q "nichts installiert" || fail "Zweite Deinstallation"

# What the installer finds later counts as its own only while it is exactly what it put
# there, and only in the folders it installs into. The small bundles and a small kit serve
# here, each round in a fresh home.
record="$XDG_CONFIG_HOME/Orvo Zuze/Trumbel/installiert.txt"
outside="$work/outside"

# Installed small bundles and kit beside an own kit, and two copies of the installed kit
# that the installer did not make: one in the kit folder, one outside the home, reached
# through a link in the kit folder.
install_small() {
    rm -rf "$HOME" "$outside"
    mkdir -p "$kits/mein-kit"
    echo "eigenes" > "$kits/mein-kit/kit.sfz"
    "$place" install "$work/small" "$work/small-kits" > /dev/null || fail "Installation der kleinen Bundles"
    cp -a "$kits/demo" "$kits/kopie" && cp -a "$kits/demo" "$outside" && ln -s "$outside" "$kits/link" ||
        fail "Kopien des Kits"
}

check_untouched() {
    grep -qx eigenes "$kits/mein-kit/kit.sfz" && grep -qx mitgebracht "$kits/kopie/kit.sfz" &&
        grep -qx mitgebracht "$outside/kit.sfz" && [ -L "$kits/link" ] ||
        fail "$1: Dinge des Benutzers verändert oder entfernt"
}

# Kinds, names, link targets and contents, a link at the top not followed.
snapshot() { find "$1" -printf '%y %P %l\n' | sort && find -L "$1" -type f -exec cat {} +; }

# The installed kit folder, after the user has made it his own.
own_folder_of_same_name() { rm -rf "$kits/demo" && mkdir "$kits/demo" && echo eigenes > "$kits/demo/kit.sfz"; }
link_of_same_name() { rm -rf "$kits/demo" && ln -s "$outside" "$kits/demo"; }
changed_file() { echo "eigene Zeile" >> "$kits/demo/kit.sfz"; }
added_file() { echo eigenes > "$kits/demo/eigenes.wav"; }
for change in own_folder_of_same_name link_of_same_name changed_file added_file; do
    install_small
    "$change" || fail "$change"
    before=$(snapshot "$kits/demo")
    "$place" install "$work/small" "$work/small-kits" > /dev/null 2>&1 || fail "$change: Installation"
    [ "$(snapshot "$kits/demo")" = "$before" ] || fail "$change: die Installation hat das Kit ersetzt"
    grep -qF "$kits/demo" "$record" && fail "$change: das Kit steht noch in der Liste der Installation"
    "$place" uninstall > /dev/null 2>&1 || fail "$change: Deinstallation"
    [ "$(snapshot "$kits/demo")" = "$before" ] || fail "$change: die Deinstallation hat das Kit entfernt"
    bundle_left && fail "$change: die Bundles sind nicht entfernt"
    check_untouched "$change"
done

# An installed bundle that the user has changed stays, and the installation says so; the
# unchanged ones go at the uninstallation. Once each instrument's.
for changed in "$lv2" "$vst3_multi"; do
    install_small
    echo eigenes > "$changed/eigenes"
    before=$(snapshot "$changed")
    "$place" install "$work/small" "$work/small-kits" > /dev/null 2>&1 && fail "Verändertes Bundle ohne Fehler"
    "$place" uninstall > /dev/null 2>&1 || fail "Deinstallation neben verändertem Bundle"
    [ "$(snapshot "$changed")" = "$before" ] || fail "Verändertes Bundle ersetzt oder entfernt: $changed"
    for bundle in "$lv2" "$vst3" "$lv2_multi" "$vst3_multi"; do
        [ "$bundle" = "$changed" ] || [ ! -e "$bundle" ] || fail "Das unveränderte Bundle $bundle ist nicht entfernt"
    done
done

# Lines of a record that no installation wrote, each in the form of the installed kit's
# line, all in one record: names of the user's folders, empty, "." and ".." steps, the
# link, and places outside the folders installed into. The installed things go all the
# same.
hostile_lines=(
    "$kits/mein-kit"
    "$kits/kopie"
    "$kits/"
    "$kits//"
    "$kits/."
    "$kits/./kopie"
    "$kits/../Kits/kopie"
    "$kits/kopie/."
    "$kits/link"
    "$kits/link/"
    "$kits/link/kit.sfz"
    "$outside"
    "$HOME/.lv2/Trumbel.lv2/../../../outside"
    "$HOME/.vst3/TrumbelMulti.vst3/../../outside"
    "$HOME/.lv2/TrumbelMulti.lv2/"
    "$HOME/.lv2"
)
install_small
# Named directly, the copy differs from what was installed by a file of the user's.
echo "eigenes" > "$kits/kopie/eigenes.wav"
installed_line=$(grep -F "$kits/demo" "$record")
for line in "${hostile_lines[@]}"; do
    printf '%s%s\n' "${installed_line%"$kits/demo"}" "$line"
done >> "$record"
"$place" uninstall > /dev/null 2>&1 || fail "Deinstallation mit fremden Zeilen in der Liste"
check_untouched "Fremde Zeilen in der Liste"
[ -f "$kits/kopie/eigenes.wav" ] || fail "Fremde Zeilen in der Liste: eine Datei des Benutzers fehlt"
[ -e "$kits/demo" ] || bundle_left && fail "Fremde Zeilen in der Liste: das Installierte ist nicht entfernt"

# A record of an earlier version names folders without checksums. The bundles, under this
# plug-in's own names, are replaced; a kit folder only where it is still the hard-linked
# copy of the kit those versions made; nothing else named is touched, and the record no
# longer names it.
install_small
rm -rf "$lv2_multi" "$vst3_multi" "$kits/demo" && cp -al "$work/small-kits/demo" "$kits/demo" ||
    fail "Kit einer früheren Version"
echo "alt" > "$lv2/veraltet"
printf '%s\n' "$lv2" "$vst3" "$kits/mein-kit" "$kits/kopie" "$kits/link/" "$kits/demo" > "$record"
"$place" install "$work/small" "$work/small-kits" > /dev/null 2>&1 ||
    fail "Liste einer früheren Version: Installation"
check_untouched "Liste einer früheren Version, Installation"
[ -e "$lv2/veraltet" ] && fail "Liste einer früheren Version: das Bundle ist nicht ersetzt"
grep -qF -e "$kits/mein-kit" -e "$kits/kopie" -e "$kits/link" "$record" &&
    fail "Liste einer früheren Version: Einträge bleiben"
grep -qF "$kits/demo" "$record" || fail "Liste einer früheren Version: das Kit fehlt in der Liste"
"$place" uninstall > /dev/null 2>&1 || fail "Deinstallation nach einer Liste einer früheren Version"
check_untouched "Liste einer früheren Version, Deinstallation"
[ -e "$kits/demo" ] || bundle_left && fail "Liste einer früheren Version: das Installierte ist nicht entfernt"

# Versions without checksums never installed Trumbel Multi: a bundle of its name that such
# a record names is the user's. It stays through an installation, which says so, and an
# uninstallation, which removes the rest.
install_small
rm -rf "$lv2_multi" "$vst3_multi" && mkdir "$lv2_multi" && echo eigenes > "$lv2_multi/manifest.ttl" ||
    fail "Eigenes Bundle"
printf '%s\n' "$lv2" "$vst3" "$lv2_multi" > "$record"
"$place" install "$work/small" "$work/small-kits" > /dev/null 2>&1 &&
    fail "Liste einer früheren Version mit Trumbel Multi: Installation ohne Fehler"
grep -qx eigenes "$lv2_multi/manifest.ttl" || fail "Liste einer früheren Version: das eigene Bundle ist ersetzt"
"$place" uninstall > /dev/null 2>&1 || fail "Liste einer früheren Version mit Trumbel Multi: Deinstallation"
grep -qx eigenes "$lv2_multi/manifest.ttl" || fail "Liste einer früheren Version: das eigene Bundle ist entfernt"
[ -e "$lv2" ] || [ -e "$vst3" ] || [ -e "$vst3_multi" ] &&
    fail "Liste einer früheren Version mit Trumbel Multi: das Installierte ist nicht entfernt"

# A plug-in folder without one of the bundles installs nothing.
rm -rf "$HOME" && mkdir -p "$work/incomplete" && cp -a "$work/small/Trumbel.lv2" "$work/small/Trumbel.vst3" \
    "$work/small/TrumbelMulti.lv2" "$work/incomplete" || fail "Unvollständiger Plug-in-Ordner"
"$place" install "$work/incomplete" "$work/small-kits" > /dev/null 2>&1 && fail "Installation ohne TrumbelMulti.vst3"
[ -e "$HOME" ] && fail "Die Installation ohne TrumbelMulti.vst3 hat etwas angelegt: $(find "$HOME")"
echo "Installation, Ersetzen und Deinstallation wie erwartet."
