#!/usr/bin/env bash
# The LV2 plug-ins in jalv on a private JACK server (dummy backend): notes from
# jack_midiseq, the plug-ins' outputs recorded with jack_rec. A kick and, two seconds later,
# a snare must sound at the level and with the sound of trumbel-render's same notes
# (timing on a JACK server is only approximate, so levels are compared, not positions).
# Trumbel Multi plays the same notes at the same time: its JACK ports must be named after
# its buses (port names by the LV2 symbols, pretty names by the LV2 names), its Kick ports
# must carry the kick and nothing where the snare plays, and its Snare ports the reverse.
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
multi_client=trumbel-multi-jalv
recording_seconds=8
pretty_name=http://jackaudio.org/metadata/pretty-name

# The ports of a JACK client whose properties and type match, one a line.
ports() {
    jack_lsp -p -t "$1:" | awk -v direction="$2" -v type="$3" '
        /^[^ \t]/ { port = $0; next }
        /properties:/ { matches = index($0, direction) > 0; next }
        matches && index($0, type) { print port }'
}

# Starts jalv as client $1 with the plug-in $2 and waits for its MIDI input, which jalv
# registers after the audio ports.
start_jalv() {
    jalv -i -n "$1" "$2" > "$work/$1.log" 2>&1 &
    pids+=($!)
    wait_for 300 bash -c "jack_lsp -p -t '$1:' | grep -q midi" ||
        fail "jalv hat $2 nicht geladen: $(tail -n 5 "$work/$1.log")"
}

# Records the ports $2... for the test's length into $1, once jack_rec is connected.
start_recording() {
    local file=$1
    shift
    jack_rec -f "$file" -d "$recording_seconds" "$@" > "$file.log" 2>&1 &
    pids+=($!)
    recorders+=($!)
    wait_for 50 bash -c "jack_lsp -c '$1' | grep -q '^ '" || fail "jack_rec hat sich nicht mit $1 verbunden."
}

started=$(now)
start_jalv "$client" "$TRUMBEL_LV2_URI"
echo "jalv bis zu den Ports: $(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }') s"
start_jalv "$multi_client" "$TRUMBEL_LV2_URI-multi"
mapfile -t outputs < <(ports "$client" output audio)
midi_input=$(ports "$client" input midi | head -n 1)
[ "${#outputs[@]}" -eq 2 ] && [ -n "$midi_input" ] ||
    fail "Trumbel in jalv hat nicht zwei Audioausgänge und einen MIDI-Eingang: $(jack_lsp -p -t "$client:")"

mapfile -t multi_outputs < <(ports "$multi_client" output audio)
expected=()
for symbol in "${multi_symbols[@]}"; do expected+=("$multi_client:${symbol}_l" "$multi_client:${symbol}_r"); done
[ "${multi_outputs[*]}" = "${expected[*]}" ] ||
    fail "Trumbel Multis Ports in jalv heißen nicht nach den Bussen: ${multi_outputs[*]}"
for i in "${!multi_outputs[@]}"; do
    side=L && [ $((i % 2)) -eq 1 ] && side=R
    shown=$(jack_property --port -l "${multi_outputs[i]}" "$pretty_name")
    [ "$shown" = "${multi_buses[i / 2]} $side" ] ||
        fail "${multi_outputs[i]} zeigt den Namen \"$shown\" statt \"${multi_buses[i / 2]} $side\"."
done
multi_midi_input=$(ports "$multi_client" input midi | head -n 1)
[ -n "$multi_midi_input" ] || fail "Trumbel Multi in jalv hat keinen MIDI-Eingang."
echo "Trumbel Multi in jalv: ${#multi_outputs[@]} Ports, nach den Bussen benannt"
sleep 1 # the kits load in the background

recorders=()
start_recording "$work/recording.wav" "${outputs[@]}"
start_recording "$work/kick.wav" "$multi_client:kick_l" "$multi_client:kick_r"
start_recording "$work/snare.wav" "$multi_client:snare_l" "$multi_client:snare_r"
# A five-second loop (at 48 kHz): kick (velocity 64) at one second, snare at three.
jack_midiseq trumbel-notes 240000 48000 36 2400 144000 38 2400 > "$work/midiseq.log" 2>&1 &
pids+=($!)
wait_for 50 jack_lsp trumbel-notes:out || fail "jack_midiseq hat sich nicht angemeldet."
jack_connect trumbel-notes:out "$midi_input" && jack_connect trumbel-notes:out "$multi_midi_input" ||
    fail "jack_midiseq ließ sich nicht mit jalv verbinden."
wait "${recorders[@]}"

# The first sound is the kick unless the connection came after it; then it is the snare,
# three seconds before the next kick.
first=$("$probe" wav "$work/recording.wav" 0 "$recording_seconds" | value first)
[ "$first" != none ] || fail "Die Aufnahme ist stumm: $(tail -n 5 "$work/$client.log")"
next=$("$probe" wav "$work/recording.wav" "$(awk -v t="$first" 'BEGIN { print t + 1.5 }')" "$recording_seconds" |
    value first)
[ "$next" != none ] || fail "Nach dem ersten Schlag bei $first s war nichts mehr zu hören."
kick_at=$(awk -v f="$first" -v n="$next" 'BEGIN { print (n - f < 2.5) ? f : n }')
measure_hit Kick "$kick_at" 36 64
measure_hit Snare "$(awk -v t="$kick_at" 'BEGIN { print t + 2 }')" 38 64

# The recording $2 of Trumbel Multi's $1 ports: its first sound is note $3, and the
# recording is silent where the other drum played, $4 and $5 seconds from it (where that
# lies within the recording).
check_bus_recording() {
    local name=$1 recording=$2 note=$3 offset at heard checked=0
    first=$("$probe" wav "$recording" 0 "$recording_seconds" | value first)
    [ "$first" != none ] || fail "Trumbel Multis $name-Ports sind stumm: $(tail -n 5 "$work/$multi_client.log")"
    measure_hit "Trumbel Multi, $name" "$first" "$note" 64 "$recording"
    for offset in "$4" "$5"; do
        at=$(awk -v t="$onset" -v o="$offset" 'BEGIN { print t + o }')
        awk -v t="$at" -v end="$recording_seconds" 'BEGIN { exit !(t >= 0.3 && t + 0.5 <= end) }' || continue
        heard=$("$probe" wav "$recording" "$(awk -v t="$at" 'BEGIN { print t - 0.3 }')" \
            "$(awk -v t="$at" 'BEGIN { print t + 0.5 }')" | value first)
        [ "$heard" = none ] || fail "Trumbel Multis $name-Ports klingen bei $heard s, wo die andere Trommel spielt."
        checked=1
    done
    [ "$checked" -eq 1 ] || fail "Trumbel Multi, $name: die Aufnahme reicht nicht bis zur anderen Trommel."
}
check_bus_recording Kick "$work/kick.wav" 36 2 -3
check_bus_recording Snare "$work/snare.wav" 38 3 -2
echo "Bestanden."
