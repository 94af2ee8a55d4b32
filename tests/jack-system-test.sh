#!/usr/bin/env bash
# From a click to recorded sound: the program runs on a JACK server (dummy backend, no
# sound card), its outputs are recorded, and clicks on the painted snare and kick must be
# heard as those samples, with nothing before the first click and the snare glowing on
# screen. Closing the window must end the program cleanly with its state saved.
# Usage: jack-system-test.sh TRUMBEL TRUMBEL_KIT TRUMBEL_RENDER TRUMBEL_PROBE
# Needs an X server (the test command runs all tests in Xvfb), jackd2 and ImageMagick.
set -uo pipefail

app=$1 kit_tool=$2 render=$3 probe=$4
# shellcheck source=system-test-lib.sh
. "$(dirname "$0")/system-test-lib.sh"

# A private home: the settings file and a kit folder with only the synthesised test kit.
use_private_home "$kit_tool"
cat > "$XDG_CONFIG_HOME/Trumbel.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
SETTINGS

start_jack_server

start_program() {
    "$app" > "$work/trumbel.log" 2>&1 &
    program=$!
    pids+=("$program")
    wait_for 300 jack_lsp Trumbel:out_2 || fail "Trumbel hat sich nicht beim JACK-Server angemeldet."
    wait_for 300 xdotool search --name '^Trumbel$' || fail "Das Fenster von Trumbel ist nicht erschienen."
    sleep 1 # JUCE's wrapper replaces its first window with the final one right after showing it
    window=$(xdotool search --name '^Trumbel$' | head -n 1)
    xdotool windowmove "$window" 0 0
    sleep 2 # the kit loads and the stage paints
}

start_program
recording_started=$(now)
jack_rec -f "$work/recording.wav" -d 14 Trumbel:out_1 Trumbel:out_2 > "$work/rec.log" 2>&1 &
recorder=$!
pids+=("$recorder")
sleep 1.5

# Design coordinates of the stage plus the stage's place and the title bar of the window.
click_stage() {
    xdotool mousemove --window "$window" $((16 + $1)) $((32 + 112 + $2)) click 1
}
# Mean brightness of the snare head below its label.
brightness() {
    import -window "$window" -crop 100x20+$((16 + 694))+$((32 + 112 + 270)) "$work/$1.png" &&
        convert "$work/$1.png" -colorspace Gray -format "%[fx:mean]" info:
}

xdotool mousemove --window "$window" $((16 + 744)) $((32 + 112 + 276)) # hover outline before the click too
sleep 0.3
before=$(brightness before)
snare_click=$(now)
click_stage 744 276 # the snare head: velocity 111
sleep 0.08
after=$(brightness after)
sleep 2
kick_click=$(now)
click_stage 534 298 # the bass drum's front head: velocity 100
sleep 2
wait "$recorder" 2> /dev/null

snare_at=$(awk -v a="$snare_click" -v b="$recording_started" 'BEGIN { print a - b }')
kick_at=$(awk -v a="$kick_click" -v b="$recording_started" 'BEGIN { print a - b }')
# The recorder starts a little after its time stamp, so sounds may appear up to a few
# tenths of a second early on the recording's clock.
silence=$("$probe" wav "$work/recording.wav" 0 "$(awk -v t="$snare_at" 'BEGIN { print t - 0.5 }')")
[ "$(echo "$silence" | value first)" = none ] || fail "Vor dem ersten Klick war schon etwas zu hören: $silence"

measure_hit Snare "$snare_at" 38 111
measure_hit Kick "$kick_at" 36 100

echo "Helligkeit der Snare: vorher $before, nach dem Klick $after"
awk -v a="$after" -v b="$before" 'BEGIN { exit !(a > b + 0.01) }' || fail "Die Snare leuchtet nach dem Klick nicht auf."

# Closing the window ends the program, which saves its state on the way.
xdotool mousemove --window "$window" 1088 16 click 1
wait_for 100 bash -c "! kill -0 $program" || fail "Trumbel hat sich nach dem Schließen des Fensters nicht beendet."
wait "$program"
status=$?
[ "$status" -eq 0 ] || fail "Trumbel endete mit Status $status."
[ "$("$probe" state "$XDG_CONFIG_HOME/Trumbel.settings" | value kitId)" = demo ] ||
    fail "Der Zustand mit dem gewählten Kit wurde nicht gespeichert."

start_program
echo "Neu gestartet: der gespeicherte Zustand wurde gelesen."
echo "Bestanden."
