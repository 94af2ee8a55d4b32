# Pieces shared by the system tests that run Trumbel in a real host: a scratch folder,
# processes ended by their id whatever happens, a private home holding only the
# synthesised demo kit, and a private JACK server. Sourced, not run.
# shellcheck shell=bash

work=$(mktemp -d)
pids=()

# Ends the processes in the reverse order of their start (clients before their server).
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null
        wait "${pids[i]}" 2> /dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FEHLGESCHLAGEN: $*" >&2
    exit 1
}

# Waits up to $1 tenths of a second for the command to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

value() { sed -n "s/^$1=//p"; }

now() { date +%s.%N; }

# A private home whose kit folder holds only the demo kit written by trumbel-kit ($1);
# sets kits to that folder.
use_private_home() {
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    kits="$XDG_CONFIG_HOME/Orvo Zuze/Trumbel/Kits"
    mkdir -p "$kits"
    "$1" demo "$kits/demo" > /dev/null || fail "Das Test-Kit konnte nicht geschrieben werden."
}

# Points LV2 hosts at the LV2 bundles in the build's folder of plug-ins ($1) alone: lilv
# reads every folder on LV2_PATH as a bundle and complains about the VST3 ones.
use_lv2_bundle() {
    local bundle
    mkdir -p "$work/lv2" || fail "Kein Ordner für die LV2-Bündel."
    for bundle in Trumbel TrumbelMulti; do
        [ -d "$1/$bundle.lv2" ] && ln -s "$1/$bundle.lv2" "$work/lv2/$bundle.lv2" || fail "Kein Bündel $bundle.lv2 in $1."
    done
    export LV2_PATH="$work/lv2"
}

# Trumbel Multi's output buses in the order hosts see them, and the start of their LV2
# port symbols; each bus is a left and a right port.
multi_buses=(Kick Snare HiHat "Tom 1" "Tom 2" "Floor Tom" Becken Ride Percussion Raum)
multi_symbols=(kick snare hihat tom1 tom2 floortom cymbals ride perc room)

# A JACK server of its own (dummy backend, 48 kHz, 256 samples), so that no other JACK
# client on the machine is disturbed.
start_jack_server() {
    export JACK_DEFAULT_SERVER="trumbel-test-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
    pids+=($!)
    wait_for 100 jack_lsp || fail "Der JACK-Server ist nicht gestartet: $(tail -n 3 "$work/jackd.log")"
}

# Compares the sound at $2 seconds of the recording $5 (default $work/recording.wav; found
# within a few tenths of a second, since times on a JACK server are only approximate) with
# note $3 at velocity $4 rendered offline by trumbel-render ($render) from the kit folder
# $kits, measured by trumbel-probe ($probe) over a quarter of a second: peak and RMS level
# within 4 dB (humanisation varies the loudness), zero crossings within 30 %.
# Prints and sets onset, the time at which the sound begins.
measure_hit() {
    local name=$1 at=$2 note=$3 velocity=$4 recording=${5:-$work/recording.wav}
    local window_end heard expected
    window_end=$(awk -v t="$at" 'BEGIN { print t + 1.5 }')
    onset=$("$probe" wav "$recording" "$(awk -v t="$at" 'BEGIN { print t - 0.45 }')" "$window_end" | value first)
    [ "$onset" != none ] || fail "$name: um $at s war nichts zu hören."
    heard=$("$probe" wav "$recording" "$onset" "$(awk -v t="$onset" 'BEGIN { print t + 0.25 }')")
    "$probe" midi "$note" "$velocity" "$work/$name.mid"
    "$render" --kit "$kits/demo" --midi "$work/$name.mid" --out "$work/$name.wav" --rate 48000 > /dev/null 2>&1 ||
        fail "$name: die Vergleichsaufnahme ließ sich nicht rechnen."
    expected=$("$probe" wav "$work/$name.wav" 0 0.25)
    echo "$name: erwartet bei $at s, Einsatz bei $onset s"
    echo "  gehört:   $(echo "$heard" | tr '\n' ' ')"
    echo "  erwartet: $(echo "$expected" | tr '\n' ' ')"
    awk -v t="$at" -v o="$onset" 'BEGIN { exit !(o >= t - 0.45 && o <= t + 0.6) }' ||
        fail "$name: der Einsatz liegt nicht kurz nach $at s."
    awk -v h="$(echo "$heard" | value peak)" -v e="$(echo "$expected" | value peak)" \
        'BEGIN { d = h - e; exit !(d > -4 && d < 4) }' || fail "$name: der Spitzenpegel weicht um mehr als 4 dB ab."
    awk -v h="$(echo "$heard" | value rms)" -v e="$(echo "$expected" | value rms)" \
        'BEGIN { d = h - e; exit !(d > -4 && d < 4) }' || fail "$name: der RMS-Pegel weicht um mehr als 4 dB ab."
    awk -v h="$(echo "$heard" | value crossings)" -v e="$(echo "$expected" | value crossings)" \
        'BEGIN { exit !(h > 0.7 * e && h < 1.3 * e) }' || fail "$name: der Klang passt nicht zum Sample."
}
