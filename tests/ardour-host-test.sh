#!/usr/bin/env bash
# The plug-in in Ardour, headless (ardour7-lua on Ardour's dummy engine): a session with a
# MIDI track holding Trumbel and a region with a two-bar groove is exported as 32-bit float
# WAV and must match trumbel-render of the same notes: every onset on the same sample,
# peak and RMS level within 0.1 dB. Humanisation is off and the snare is turned down; the
# session is saved, loaded again and exported twice more, so the changed level must come
# back from the saved session each time (from Ardour's own parameter values for VST3,
# from the plug-in's state for LV2, whose parameters Ardour's Lua cannot reach).
# Usage: ardour-host-test.sh LV2|VST3 PLUGINS TRUMBEL_KIT TRUMBEL_RENDER TRUMBEL_PROBE
# PLUGINS is the build's folder of plug-in bundles; TRUMBEL_LV2_URI names the LV2 plug-in.
# Needs Ardour 7 (ardour7-lua).
set -uo pipefail

format=$1 plugins=$(cd "$2" && pwd) kit_tool=$3 render=$4 probe=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=system-test-lib.sh
. "$here/system-test-lib.sh"

use_private_home "$kit_tool"
groove="$here/host-groove.txt"
session="$work/session"
settings=(human=0 snare_level=-6)
export_seconds=6
tolerance_db=0.1

# Ardour's 32-bit float WAV format without normalising or dither, as a preset of our own.
mkdir -p "$XDG_CONFIG_HOME/ardour7/export"
cat > "$XDG_CONFIG_HOME/ardour7/export/trumbel-float.preset" << 'PRESET'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="7a0d3c2e-5b1f-4e8a-9c6d-2f4b8e1a7c30" name="Trumbel float">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
</ExportPreset>
PRESET
grep -q 'SF_Float' '/usr/share/ardour7/export/BWAV 32float Export.format' ||
    fail "Ardours Exportformat \"BWAV 32float Export\" fehlt."

# Runs one step of the session script, bounded in time; prints its output. Ardour may
# crash while closing a session, so the step counts as done when the script said so.
ardour_step() {
    local log="$work/ardour-$1-$((++ardour_runs)).log"
    timeout -k 5 150 ardour7-lua "$here/ardour-session.lua" "$@" > "$log" 2>&1 &
    pids+=($!)
    wait "${pids[-1]}"
    echo "(ardour7-lua endete mit Status $?)"
    grep -v -e 'encoder is not available' -e '^Butler' -e '^Fertig' "$log"
    grep -q '^Fertig' "$log"
}
ardour_runs=0

case "$format" in
    LV2)
        use_lv2_bundle "$plugins"
        plugin=${TRUMBEL_LV2_URI:?}
        host_settings=()
        ;;
    VST3)
        plugin="Trumbel"
        # The same settings in the normalised values of VST3 parameters (-6 dB of -30..6 dB).
        host_settings=(human=0 snare_level=0.6666667)
        # Ardour loads only VST3 bundles from its search path that its scanner has cached.
        mkdir -p "$HOME/.vst3" && ln -s "$plugins/Trumbel.vst3" "$HOME/.vst3/Trumbel.vst3"
        LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Trumbel.vst3" \
            > "$work/scan.log" 2>&1 || fail "Ardours VST3-Scanner lehnt das Plug-in ab: $(tail -n 3 "$work/scan.log")"
        ;;
    *) fail "Unbekanntes Plug-in-Format $format" ;;
esac

echo "== $format: Sitzung anlegen"
started=$(now)
ardour_step create "$session" "$format" "$plugin" "$groove" "${host_settings[@]}" ||
    fail "Ardour konnte die Sitzung nicht anlegen."
[ -f "$session/trumbel.ardour" ] || fail "Ardour hat keine Sitzung gespeichert."
echo "Anlegen: $(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }') s"

if [ "$format" = LV2 ]; then
    # Ardour keeps the plug-in's state beside the session; it is read when the session loads.
    state=$(find "$session/plugins" -name state.ttl | sort -V | tail -n 1)
    [ -n "$state" ] || fail "Ardour hat keinen Zustand des Plug-ins gespeichert."
    "$probe" lv2-state "$state" "${settings[@]}" > /dev/null || fail "Der Zustand in $state ist unlesbar."
fi

"$probe" groove "$groove" "$work/groove.mid" || fail "Die Notenliste ist unlesbar."
render_settings=()
for setting in "${settings[@]}"; do render_settings+=(--set "$setting"); done
"$render" --kit "$kits/demo" --midi "$work/groove.mid" --out "$work/reference.wav" --rate 48000 \
    "${render_settings[@]}" > /dev/null 2>&1 || fail "trumbel-render konnte die Vergleichsaufnahme nicht rechnen."

for round in 1 2; do
    echo "== $format: Sitzung laden und exportieren ($round)"
    started=$(now)
    ardour_step export "$session" "$work/export-$round" "$export_seconds" "${host_settings[@]}" ||
        fail "Runde $round: Ardour konnte die Sitzung nicht laden und exportieren."
    exported=$(find "$work/export-$round" -name '*.wav' 2> /dev/null | head -n 1)
    [ -n "$exported" ] || fail "Runde $round: Ardour hat nichts exportiert."
    echo "Laden und Export: $(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }') s"
    result=$("$probe" compare "$exported" "$work/reference.wav" "$groove") ||
        fail "Runde $round: der Export ist unlesbar."
    echo "$result" | grep -v '^onset'
    [ "$(echo "$result" | value lag)" = 0 ] || fail "Runde $round: Einsätze verschoben: $(echo "$result" | grep onset)"
    awk -v q="$(echo "$result" | value quietest)" 'BEGIN { exit !(q > -40) }' ||
        fail "Runde $round: die Vergleichsaufnahme ist fast stumm."
    awk -v l="$(echo "$result" | value level)" -v t="$tolerance_db" 'BEGIN { exit !(l <= t) }' ||
        fail "Runde $round: Pegel weichen um mehr als $tolerance_db dB ab: $(echo "$result" | grep onset)"
done

if [ "$format" = LV2 ]; then
    state=$(find "$session/plugins" -name state.ttl | sort -V | tail -n 1)
    saved=$("$probe" lv2-state "$state")
    for setting in "${settings[@]}"; do
        awk -v saved="$(echo "$saved" | value "${setting%%=*}")" -v wanted="${setting#*=}" \
            'BEGIN { exit !(saved - wanted < 1e-3 && wanted - saved < 1e-3) }' ||
            fail "Der zuletzt gespeicherte Zustand hat nicht ${setting}."
    done
fi
echo "Bestanden."
