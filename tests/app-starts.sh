#!/usr/bin/env bash
# The desktop program starts without any audio or MIDI device, shows its window and stays
# up: with a fresh home folder, where JUCE's own menu, settings and file chooser speak
# German, with hostile files beside a good kit and in the settings (the good kit is chosen
# and its choice saved at the end), with a settings file too deeply nested to read, and as
# Trumbel Multi; it comes back at the size it was left at. Runs inside an X server
# (xvfb-run).
# Usage: app-starts.sh TRUMBEL TRUMBEL_KIT TRUMBEL_PROBE
set -euo pipefail

app=$1 kit_tool=$2 probe=$3
home=
pid=
title=Trumbel # the instrument that the program runs, its window's title
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    if [ -n "$home" ]; then rm -rf "$home"; fi
}
trap cleanup EXIT

# Says what failed, with the end of the program's own output.
fail() {
    echo "FEHLGESCHLAGEN ($1): $2" >&2
    grep -v "BadAtom" "$home/trumbel.log" 2>/dev/null | tail -n 20 >&2
    exit 1
}

fresh_home() {
    cleanup
    pid=
    home=$(mktemp -d)
    mkdir -p "$home/.config"
}

# Where JUCE is built with its checks, a failed JUCE assertion in the program fails the run.
# One is the machine's, not the program's: without a sound card there is no ALSA sequencer,
# JUCE asserts on opening it, and the program runs on without MIDI devices.
check_log() {
    local failed
    failed=$(grep "JUCE Assertion failure" "$home/trumbel.log" | grep -v "juce_Midi_linux.cpp" || true)
    if [ -n "$failed" ]; then
        echo "$failed" >&2
        fail "$1" "JUCE meldet eine verletzte Zusicherung."
    fi
}

# Waits up to 15 seconds for the program's window while the program runs.
wait_for_window() {
    for _ in $(seq 1 75); do
        xdotool search --name "^$title\$" >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# Starts the program in the current home folder (its arguments follow the case's name) and
# waits for its window; it must stay up. JUCE's wrapper replaces its first window with the
# final one right after showing it, so the window is looked for again once the start has
# settled.
start() {
    HOME=$home XDG_CONFIG_HOME=$home/.config TRUMBEL_SCREEN_TEXTS=$home/screen-texts.txt \
        "$app" "${@:2}" > "$home/trumbel.log" 2>&1 &
    pid=$!
    wait_for_window || fail "$1" "Das Programm hat kein Fenster geöffnet."
    sleep 2
    kill -0 "$pid" 2>/dev/null || fail "$1" "Das Programm hat sich beendet."
    wait_for_window || fail "$1" "Das Fenster des Programms ist verschwunden."
    check_log "$1"
}

# The program's visible window, moved to the top left corner; fails when none is shown.
visible_window() {
    local window
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] || return 1
    xdotool windowmove "$window" 0 0
    sleep 0.5
    echo "$window"
}

# The window's size, as "WIDTHxHEIGHT".
window_size() {
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
    echo "${WIDTH}x${HEIGHT}"
}

# Clicks the close button of the program's visible window; false when no window is shown.
click_close_button() {
    local window size
    window=$(visible_window) || return 1
    size=$(window_size "$window")
    xdotool mousemove --window "$window" $((${size%x*} - 20)) 16 click 1
}

# True once the program has ended, waiting up to $1 tenths of a second.
ended_within() {
    for _ in $(seq 1 "$1"); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Closes the window with its close button; the program ends and saves its state. A click
# lost on a busy X server is repeated while the window still shows; once it is gone the
# program may take a while to end (a sanitizer's leak check scans the whole heap at exit).
close() {
    click_close_button || fail "$1" "Kein sichtbares Fenster zum Schließen."
    if ! ended_within 100 && click_close_button; then
        echo "Der erste Klick auf die Schließen-Schaltfläche blieb ohne Wirkung." >&2
    fi
    if ! ended_within 400; then
        xdotool search --name "^$title\$" getwindowgeometry %@ >&2 2>/dev/null || true
        if command -v gdb >/dev/null; then
            gdb -p "$pid" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E "^(Thread|#)" >&2 || true
        fi
        fail "$1" "Das Programm hat sich nach dem Schließen nicht beendet."
    fi
    wait "$pid" || fail "$1" "Das Programm endete mit einem Fehler."
    pid=
    check_log "$1"
}

fresh_home
start "frisch"

# JUCE's own windows speak German: the options menu, the audio and MIDI settings and the
# chooser of a saved state, each opened from the options button with the keyboard.
window=$(visible_window) || fail "deutsch" "Kein sichtbares Fenster."
for choice in "Down Return" "Down Down Down Return"; do
    xdotool mousemove --window "$window" 30 14 click 1
    sleep 1
    # shellcheck disable=SC2086 # the keys, one by one
    xdotool key $choice
    sleep 1.5
    xdotool key Escape
    sleep 0.5
done
sleep 0.5
texts=$home/screen-texts.txt
for text in Optionen "Audio- und MIDI-Einstellungen" "Gespeicherten Zustand laden" Abbrechen "Öffnen" "Datei:"; do
    grep -qxF "$text" "$texts" || { cat "$texts" >&2; fail "deutsch" "»$text« wurde nicht gezeigt."; }
done
for text in Options "Audio/MIDI Settings" Cancel Open "file:"; do
    if grep -qxF "$text" "$texts"; then fail "deutsch" "»$text« steht englisch im Fenster."; fi
done

# Beside the good kit: metadata nested too deep for JUCE's reader, and a FIFO that would
# block the start; the settings hold a saved state with a negative size.
fresh_home
kits="$home/.config/Orvo Zuze/Trumbel/Kits"
mkdir -p "$kits/nested" "$kits/fifo"
"$kit_tool" demo "$kits/demo" > /dev/null
for kit in nested fifo; do echo '<region> sample=a.wav' > "$kits/$kit/kit.sfz"; done
head -c 60000 /dev/zero | tr '\0' '[' > "$kits/nested/info.json"
mkfifo "$kits/fifo/info.json"
cat > "$home/.config/Trumbel.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="filterState" val="-5.AAAA"/>
</PROPERTIES>
SETTINGS
start "feindliche Kits"
close "feindliche Kits"
[ "$("$probe" state "$home/.config/Trumbel.settings" | sed -n 's/^kitId=//p')" = demo ] ||
    fail "feindliche Kits" "Das gute Kit wurde nicht gewählt."

# Settings nested far too deep are set aside, not read.
fresh_home
{
    echo '<PROPERTIES><VALUE name="audioSetup">'
    printf '<a>%.0s' $(seq 50000)
    echo '</VALUE></PROPERTIES>'
} > "$home/.config/Trumbel.settings"
start "verschachtelte Einstellungen"
[ -e "$home/.config/Trumbel.settings.unreadable" ] ||
    fail "verschachtelte Einstellungen" "Die unlesbaren Einstellungen wurden nicht beiseitegelegt."

# The window comes back at the size it was left at, within the editor's limits.
fresh_home
start "Fenstergröße"
window=$(visible_window) || fail "Fenstergröße" "Kein sichtbares Fenster."
small=$(window_size "$window")
small="$((${small%x*} - 275))x$((${small#*x} - 200))" # the editor at 825 × 600
xdotool windowsize "$window" "${small%x*}" "${small#*x}"
sleep 1
close "Fenstergröße"
start "Fenstergröße"
window=$(visible_window) || fail "Fenstergröße" "Kein sichtbares Fenster."
[ "$(window_size "$window")" = "$small" ] ||
    fail "Fenstergröße" "Das Fenster ist $(window_size "$window") statt $small groß."

# Trumbel Multi plays the good kit too and keeps its state in settings of its own.
fresh_home
"$kit_tool" demo "$home/.config/Orvo Zuze/Trumbel/Kits/demo" > /dev/null
title="Trumbel Multi"
start "Trumbel Multi" --multi
close "Trumbel Multi"
[ "$("$probe" state "$home/.config/Trumbel Multi.settings" | sed -n 's/^kitId=//p')" = demo ] ||
    fail "Trumbel Multi" "Der Zustand wurde nicht in den eigenen Einstellungen gespeichert."
[ ! -e "$home/.config/Trumbel.settings" ] || fail "Trumbel Multi" "Die Einstellungen von Trumbel wurden angelegt."
