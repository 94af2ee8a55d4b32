#!/usr/bin/env bash
# The plug-in in Ardour, headless (ardour7-lua on Ardour's dummy engine): a session with a
# MIDI track holding Trumbel and a region with a two-bar groove is exported as 32-bit float
# WAV and must match trumbel-render of the same notes: every onset on the same sample,
# peak and RMS level within 0.1 dB. Humanisation is off and the snare is turned down; the
# session is saved, loaded again and exported twice more, so the changed level must come
# back from the saved session each time (from Ardour's own parameter values for VST3,
# from the plug-in's state for LV2, whose parameters Ardour's Lua cannot reach).
# Then Trumbel Multi with the same groove and settings: its track takes all of its outputs
# and feeds the Kick and the Snare outputs to busses of those names, as Ardour's "fan out"
# does, by the names, groups and channels Ardour reads from the plug-in's description.
# Ardour must describe every output by its bus, and each bus, exported alone from the
# loaded session, must match the renderer's stem of its channel to the sample.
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
# The buses of Trumbel Multi that get a bus in Ardour, with the note each one plays.
declare -A bus_notes=([Kick]=36 [Snare]=38)
# The largest sample difference a bus may show from its stem: host and renderer agree to
# float rounding, and any other drum on the bus would be far louder.
stem_difference_db=-90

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

# Runs one step of the session script, bounded in time; prints its output, which stays in
# the file $step_log. Ardour may crash while closing a session, so the step counts as done
# when the script said so. Now and then Ardour 7.3 crashes before that (in about one run
# in twenty with Trumbel Multi's session, and often in a second export in one run, which
# the session script therefore refuses): a step that crashed runs once more, a session to
# be created from scratch.
ardour_step() {
    local attempt status
    for attempt in 1 2; do
        step_log="$work/ardour-$1-$((++ardour_runs)).log"
        timeout -k 5 150 ardour7-lua "$here/ardour-session.lua" "$@" > "$step_log" 2>&1 &
        pids+=($!)
        wait "${pids[-1]}"
        status=$?
        echo "(ardour7-lua endete mit Status $status)"
        grep -v -e 'encoder is not available' -e '^Butler' -e '^Fertig' "$step_log"
        grep -q '^Fertig' "$step_log" && return 0
        # Ended by a signal of its own, not by the time limit's.
        [ "$attempt" -eq 1 ] && [ "$status" -gt 128 ] && [ "$status" -ne 137 ] || return 1
        echo "Ardour ist abgestürzt; der Schritt läuft noch einmal."
        if [ "$1" = create ]; then rm -rf "$2"; fi
    done
}
ardour_runs=0

case "$format" in
    LV2)
        use_lv2_bundle "$plugins"
        plugin=${TRUMBEL_LV2_URI:?}
        multi_plugin=$plugin-multi
        host_settings=()
        # Ardour names an LV2 output as its description does.
        channel_names=(L R)
        ;;
    VST3)
        plugin="Trumbel"
        multi_plugin="Trumbel Multi"
        # The same settings in the normalised values of VST3 parameters (-6 dB of -30..6 dB).
        host_settings=(human=0 snare_level=0.6666667)
        # Ardour names a VST3 output after its bus and its number in the bus.
        channel_names=(1 2)
        # Ardour loads only VST3 bundles from its search path that its scanner has cached.
        mkdir -p "$HOME/.vst3"
        for bundle in Trumbel TrumbelMulti; do
            ln -s "$plugins/$bundle.vst3" "$HOME/.vst3/$bundle.vst3"
            LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/$bundle.vst3" \
                > "$work/scan.log" 2>&1 ||
                fail "Ardours VST3-Scanner lehnt $bundle ab: $(tail -n 3 "$work/scan.log")"
        done
        ;;
    *) fail "Unbekanntes Plug-in-Format $format" ;;
esac

# The plug-in's state that Ardour saved last beside the session in $1.
saved_state() { find "$1/plugins" -name state.ttl | sort -V | tail -n 1; }

# A session in the folder $1 with the instrument $2, built by the script's create step
# (further arguments go to it). For LV2 the settings then go into the plug-in's saved
# state, which is read when the session loads.
create_session() {
    local folder=$1 instrument=$2 started state
    shift 2
    echo "== $format: Sitzung mit $instrument anlegen"
    started=$(now)
    ardour_step create "$folder" "$format" "$instrument" "$groove" "$@" "${host_settings[@]}" ||
        fail "Ardour konnte die Sitzung mit $instrument nicht anlegen."
    [ -f "$folder/trumbel.ardour" ] || fail "Ardour hat keine Sitzung gespeichert."
    echo "Anlegen: $(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }') s"
    if [ "$format" = LV2 ]; then
        state=$(saved_state "$folder")
        [ -n "$state" ] || fail "Ardour hat keinen Zustand des Plug-ins gespeichert."
        "$probe" lv2-state "$state" "${settings[@]}" > /dev/null || fail "Der Zustand in $state ist unlesbar."
    fi
}

# Loads the session in $1 and exports it into the folder $2 (further arguments go to the
# script's export step).
export_session() {
    local folder=$1 destination=$2 started
    shift 2
    started=$(now)
    ardour_step export "$folder" "$destination" "$export_seconds" "$@" "${host_settings[@]}" ||
        fail "Ardour konnte die Sitzung in $folder nicht laden und exportieren."
    echo "Laden und Export: $(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }') s"
}

# Compares the export in folder $1 with the render $2 at the onsets of the notes $3: each
# onset on the same sample and the levels within the tolerance. Prints the comparison and
# keeps it in $compared.
check_export() {
    local exported result
    exported=$(find "$1" -name '*.wav' 2> /dev/null | head -n 1)
    [ -n "$exported" ] || fail "$1: Ardour hat nichts exportiert."
    result=$("$probe" compare "$exported" "$2" "$3") || fail "$exported ist unlesbar."
    echo "$result" | grep -v '^onset'
    [ "$(echo "$result" | value lag)" = 0 ] || fail "$1: Einsätze verschoben: $(echo "$result" | grep onset)"
    awk -v q="$(echo "$result" | value quietest)" 'BEGIN { exit !(q > -40) }' ||
        fail "$1: die Vergleichsaufnahme ist fast stumm."
    awk -v l="$(echo "$result" | value level)" -v t="$tolerance_db" 'BEGIN { exit !(l <= t) }' ||
        fail "$1: Pegel weichen um mehr als $tolerance_db dB ab: $(echo "$result" | grep onset)"
    compared=$result
}

create_session "$session" "$plugin"
"$probe" groove "$groove" "$work/groove.mid" || fail "Die Notenliste ist unlesbar."
render_settings=()
for setting in "${settings[@]}"; do render_settings+=(--set "$setting"); done
# The mix for Trumbel, and the stem of each of Trumbel Multi's buses, in one render.
"$render" --kit "$kits/demo" --midi "$work/groove.mid" --out "$work/reference.wav" --stems "$work/stems" \
    --rate 48000 "${render_settings[@]}" > /dev/null 2>&1 ||
    fail "trumbel-render konnte die Vergleichsaufnahmen nicht rechnen."

for round in 1 2; do
    echo "== $format: Sitzung laden und exportieren ($round)"
    export_session "$session" "$work/export-$round"
    check_export "$work/export-$round" "$work/reference.wav" "$groove"
done

if [ "$format" = LV2 ]; then
    saved=$("$probe" lv2-state "$(saved_state "$session")")
    for setting in "${settings[@]}"; do
        awk -v saved="$(echo "$saved" | value "${setting%%=*}")" -v wanted="${setting#*=}" \
            'BEGIN { exit !(saved - wanted < 1e-3 && wanted - saved < 1e-3) }' ||
            fail "Der zuletzt gespeicherte Zustand hat nicht ${setting}."
    done
fi

# Ardour's description of each of Trumbel Multi's outputs: its name, the bus it belongs
# to and its channel in that bus.
expected_outputs() {
    local number=0 bus channel
    for bus in "${multi_buses[@]}"; do
        for channel in 0 1; do
            echo "Ausgang $((++number)): $bus ${channel_names[channel]} | $bus | $channel"
        done
    done
}

bus_options=()
for bus in "${!bus_notes[@]}"; do
    bus_options+=("bus=$bus")
    awk -v note="${bus_notes[$bus]}" '$2 == note' "$groove" > "$work/$bus-notes.txt"
done
create_session "$work/multi" "$multi_plugin" "${bus_options[@]}"
diff <(expected_outputs) <(grep '^Ausgang ' "$step_log") ||
    fail "Ardour beschreibt die Ausgänge von Trumbel Multi nicht nach ihren Bussen."
for bus in "${!bus_notes[@]}"; do
    echo "== $format: Trumbel Multi laden, den Bus $bus allein exportieren"
    export_session "$work/multi" "$work/export-$bus" "bus=$bus"
    check_export "$work/export-$bus" "$work/stems/$bus.wav" "$work/$bus-notes.txt"
    awk -v d="$(echo "$compared" | value difference)" -v t="$stem_difference_db" 'BEGIN { exit !(d < t) }' ||
        fail "Bus $bus: weicht vom Stem um bis zu $(echo "$compared" | value difference) dBFS ab (andere Trommeln?)."
done
echo "Bestanden."
