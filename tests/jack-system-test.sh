#!/usr/bin/env bash
# From a click to recorded sound: the program runs on a JACK server (dummy backend, no
# sound card), its outputs are recorded, and clicks on the painted snare and kick must be
# heard as those samples, with nothing before the first click and the snare glowing on
# screen. Closing the window must end the program cleanly with its state saved. Then the
# program runs as Trumbel Multi: a port pair per channel, named after it and connected to
# the playback, each drum heard on its own channel's ports alone, its settings its own.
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

# jack_lsp succeeds whether or not the port exists.
has_port() { jack_lsp | grep -qxF "$1"; }

# Starts the program as the instrument named $1 (the program's arguments follow its last
# port, $2) and waits for that port and the window.
start_program() {
    name=$1
    local last_port=$2
    shift 2
    "$app" "$@" > "$work/trumbel.log" 2>&1 &
    program=$!
    pids+=("$program")
    wait_for 300 has_port "$name:$last_port" || fail "$name hat sich nicht beim JACK-Server angemeldet."
    wait_for 300 xdotool search --name "^$name\$" || fail "Das Fenster von $name ist nicht erschienen."
    sleep 1 # JUCE's wrapper replaces its first window with the final one right after showing it
    window=$(xdotool search --name "^$name\$" | head -n 1)
    xdotool windowmove "$window" 0 0
    sleep 2 # the kit loads and the stage paints
}

# Closing the window ends the program, which saves its state with the chosen kit on the way.
close_program() {
    xdotool mousemove --window "$window" 1088 16 click 1
    wait_for 100 bash -c "! kill -0 $program" || fail "$name hat sich nach dem Schließen des Fensters nicht beendet."
    wait "$program"
    local status=$?
    [ "$status" -eq 0 ] || fail "$name endete mit Status $status."
    [ "$("$probe" state "$XDG_CONFIG_HOME/$name.settings" | value kitId)" = demo ] ||
        fail "Der Zustand von $name mit dem gewählten Kit wurde nicht gespeichert."
}

# Seconds from the start of the recording to a time stamp.
since_recording() { awk -v a="$1" -v b="$recording_started" 'BEGIN { print a - b }'; }

start_program Trumbel out_2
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

snare_at=$(since_recording "$snare_click")
kick_at=$(since_recording "$kick_click")
# The recorder starts a little after its time stamp, so sounds may appear up to a few
# tenths of a second early on the recording's clock.
silence=$("$probe" wav "$work/recording.wav" 0 "$(awk -v t="$snare_at" 'BEGIN { print t - 0.5 }')")
[ "$(echo "$silence" | value first)" = none ] || fail "Vor dem ersten Klick war schon etwas zu hören: $silence"

measure_hit Snare "$snare_at" 38 111
measure_hit Kick "$kick_at" 36 100

echo "Helligkeit der Snare: vorher $before, nach dem Klick $after"
awk -v a="$after" -v b="$before" 'BEGIN { exit !(a > b + 0.01) }' || fail "Die Snare leuchtet nach dem Klick nicht auf."

close_program
start_program Trumbel out_2
echo "Neu gestartet: der gespeicherte Zustand wurde gelesen."
close_program
stereo_settings=$(md5sum < "$XDG_CONFIG_HOME/Trumbel.settings")

# Trumbel Multi, with no settings of its own yet: JACK is its first choice.
start_program "Trumbel Multi" "Raum R" --multi
ports=$(for channel in "${multi_buses[@]}"; do echo "$name:$channel L" && echo "$name:$channel R"; done)
[ "$(jack_lsp | grep -F "$name:")" = "$ports" ] ||
    fail "Die Anschlüsse von $name sind nicht die der Kanäle: $(jack_lsp | grep -F "$name:" | tr '\n' ,)"
connections=$(jack_lsp -c | awk '/^[^ ]/ { port = $0 } /^ / { sub(/^ +/, ""); print port " > " $0 }')
for channel in "${multi_buses[@]}"; do
    if ! grep -qxF "$name:$channel L > system:playback_1" <<< "$connections" ||
        ! grep -qxF "$name:$channel R > system:playback_2" <<< "$connections"; then
        fail "$name:$channel ist nicht mit der Wiedergabe des Systems verbunden."
    fi
done

recording_started=$(now)
jack_rec -f "$work/kick.wav" -d 4.5 "$name:Kick L" > "$work/rec-kick.log" 2>&1 &
recorders=($!)
jack_rec -f "$work/snare.wav" -d 4.5 "$name:Snare L" > "$work/rec-snare.log" 2>&1 &
recorders+=($!)
pids+=("${recorders[@]}")
sleep 1
snare_at=$(since_recording "$(now)")
click_stage 744 276
sleep 1.5 # the snare has died away on its port
kick_at=$(since_recording "$(now)")
click_stage 534 298
wait "${recorders[@]}" 2> /dev/null

measure_hit Snare "$snare_at" 38 111 "$work/snare.wav"
measure_hit Kick "$kick_at" 36 100 "$work/kick.wav"
[ "$("$probe" wav "$work/kick.wav" 0 "$(awk -v t="$kick_at" 'BEGIN { print t - 0.5 }')" | value first)" = none ] ||
    fail "Die Snare ist auf dem Anschluss der Kick zu hören."
[ "$("$probe" wav "$work/snare.wav" "$(awk -v t="$kick_at" 'BEGIN { print t - 0.45 }')" 99 | value first)" = none ] ||
    fail "Die Kick ist auf dem Anschluss der Snare zu hören."

close_program
[ "$(md5sum < "$XDG_CONFIG_HOME/Trumbel.settings")" = "$stereo_settings" ] ||
    fail "$name hat die Einstellungen von Trumbel verändert."
echo "Bestanden."
