#!/usr/bin/env bash
# The LV2 plug-in in jalv on a private JACK server (dummy backend): notes from
# jack_midiseq, the plug-in's output recorded with jack_rec. A kick and, two seconds later,
# a snare must sound at the level and with the sound of trumbel-render's same notes
# (timing on a JACK server is only approximate, so levels are compared, not positions).
# Usage: jalv-host-test.sh PLUGINS TRUMBEL_KIT TRUMBEL_RENDER TRUMBEL_PROBE
# PLUGINS is the build's folder of plug-in bundles; TRUMBEL_LV2_URI names the plug-in.
# Needs jalv and jackd2.
set -uo pipefail

plugins=$(cd "$1" && pwd) kit_tool=$2 render=$3 probe=$4
: "${TRUMBEL_LV2_URI:?}"
# shellcheck source=system-test-lib.sh
. "$(dirname "$0")/system-test-lib.sh"

use_private_home "$kit_tool"
start_jack_server
use_lv2_bundle "$plugins"
client=trumbel-jalv
recording_seconds=8

# The ports of a JACK client whose properties and type match, one a line.
ports() {
    jack_lsp -p -t "$1:" | awk -v direction="$2" -v type="$3" '
        /^[^ \t]/ { port = $0; next }
        /properties:/ { matches = index($0, direction) > 0; next }
        matches && index($0, type) { print port }'
}

started=$(now)
jalv -i -n "$client" "$TRUMBEL_LV2_URI" > "$work/jalv.log" 2>&1 &
pids+=($!)
wait_for 300 bash -c "jack_lsp '$client:' | grep -q ." ||
    fail "jalv hat Trumbel nicht geladen: $(tail -n 5 "$work/jalv.log")"
echo "jalv bis zu den Ports: $(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }') s"
mapfile -t outputs < <(ports "$client" output audio)
midi_input=$(ports "$client" input midi | head -n 1)
[ "${#outputs[@]}" -eq 2 ] && [ -n "$midi_input" ] ||
    fail "Trumbel in jalv hat nicht zwei Audioausgänge und einen MIDI-Eingang: $(jack_lsp -p -t "$client:")"
sleep 1 # the kit loads in the background

jack_rec -f "$work/recording.wav" -d "$recording_seconds" "${outputs[@]}" > "$work/rec.log" 2>&1 &
recorder=$!
pids+=("$recorder")
wait_for 50 bash -c "jack_lsp -c '${outputs[0]}' | grep -q '^ '" || fail "jack_rec hat sich nicht verbunden."
# A five-second loop (at 48 kHz): kick (velocity 64) at one second, snare at three.
jack_midiseq trumbel-notes 240000 48000 36 2400 144000 38 2400 > "$work/midiseq.log" 2>&1 &
pids+=($!)
wait_for 50 jack_lsp trumbel-notes:out || fail "jack_midiseq hat sich nicht angemeldet."
jack_connect trumbel-notes:out "$midi_input" || fail "jack_midiseq ließ sich nicht mit jalv verbinden."
wait "$recorder"

# The first sound is the kick unless the connection came after it; then it is the snare,
# three seconds before the next kick.
first=$("$probe" wav "$work/recording.wav" 0 "$recording_seconds" | value first)
[ "$first" != none ] || fail "Die Aufnahme ist stumm: $(tail -n 5 "$work/jalv.log")"
next=$("$probe" wav "$work/recording.wav" "$(awk -v t="$first" 'BEGIN { print t + 1.5 }')" "$recording_seconds" |
    value first)
[ "$next" != none ] || fail "Nach dem ersten Schlag bei $first s war nichts mehr zu hören."
kick_at=$(awk -v f="$first" -v n="$next" 'BEGIN { print (n - f < 2.5) ? f : n }')
measure_hit Kick "$kick_at" 36 64
measure_hit Snare "$(awk -v t="$kick_at" 'BEGIN { print t + 2 }')" 38 64
echo "Bestanden."
