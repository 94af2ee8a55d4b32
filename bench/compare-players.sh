#!/usr/bin/env bash
# Renders the same two MIDI files with trumbel-render (room on and off), DrumGizmo (all
# loaded, and streaming from disk) and FluidSynth (reverb off and on), alternating the
# players, several rounds, and prints the medians of the time per second of rendered audio
# and of the peak memory, with trumbel-render's ratio to each player; and the same for a
# single hit, whose time is mostly starting the player and loading its sounds.
# Usage: bench/compare-players.sh [ROUNDS]   (default 5; work files in build/compare)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-5}
work="$root/build/compare"
hydrogen_data="$root/third_party/hydrogen-data"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
rate=44100
# shellcheck source=../scripts/debian-packages.sh
. "$root/scripts/debian-packages.sh"
# shellcheck source=../scripts/debian-sid.sh
. "$root/scripts/debian-sid.sh"

prepare() {
    "$root/scripts/setup.sh" > /dev/null
    install_missing_packages drumgizmo fluidsynth fluid-soundfont-gm time
    if [ ! -d "$hydrogen_data/GMRockKit" ]; then
        sid_fetch_folder hydrogen-data usr/share/hydrogen/data/drumkits "$hydrogen_data"
    fi
    cd "$root"
    cmake --preset release > /dev/null
    cmake --build --preset release --target trumbel-render trumbel-kit trumbel-compare-inputs > /dev/null
    mkdir -p "$work"
    build/release/bench/trumbel-compare-inputs midi "$work"
    if [ ! -f "$work/trumbel-kit/kit.sfz" ]; then
        build/release/tools/trumbel-kit import-hydrogen "$hydrogen_data/GMRockKit" "$work/trumbel-kit"
    fi
    build/release/bench/trumbel-compare-inputs drumgizmo "$hydrogen_data/GMRockKit" "$work/drumgizmo-kit"
}

# The command line of a player for an input, and the file it writes.
player_command() {
    local player=$1 input=$2
    case "$player" in
        trumbel) echo "build/release/tools/trumbel-render --kit $work/trumbel-kit --midi $work/$input.mid" \
                      "--out $work/trumbel-$input.wav --rate $rate --set room=0.3" ;;
        trumbel-room0) echo "build/release/tools/trumbel-render --kit $work/trumbel-kit --midi $work/$input.mid" \
                            "--out $work/trumbel-room0-$input.wav --rate $rate --set room=0" ;;
        fluidsynth) echo "fluidsynth -n -i -q -g 1 -R 0 -C 0 -o synth.polyphony=128 -r $rate" \
                         "-F $work/fluidsynth-$input.wav $soundfont $work/$input.mid" ;;
        fluidsynth-reverb) echo "fluidsynth -n -i -q -g 1 -R 1 -C 0 -o synth.polyphony=128 -r $rate" \
                                "-F $work/fluidsynth-reverb-$input.wav $soundfont $work/$input.mid" ;;
        # The packaged DrumGizmo plays MIDI files at half tempo; speed=2 makes up for it.
        drumgizmo) echo "drumgizmo -i midifile -I file=$work/$input.mid,midimap=$work/drumgizmo-kit/midimap.xml,speed=2" \
                        "-o wavfile -O file=$work/drumgizmo-$input,srate=$rate $work/drumgizmo-kit/drumkit.xml" ;;
        # Its own disk streaming, with as little of each sample loaded ahead as it allows.
        drumgizmo-stream) echo "drumgizmo -s -S limit=1M" \
                               "-i midifile -I file=$work/$input.mid,midimap=$work/drumgizmo-kit/midimap.xml,speed=2" \
                               "-o wavfile -O file=$work/drumgizmo-stream-$input,srate=$rate $work/drumgizmo-kit/drumkit.xml" ;;
    esac
}

player_output() {
    case "$1" in
        drumgizmo | drumgizmo-stream) echo "$work/$1-${2}Left-0.wav" ;;
        *) echo "$work/$1-$2.wav" ;;
    esac
}

# Appends "player input milliseconds-per-audio-second peak-kilobytes seconds" to the results.
measure() {
    local player=$1 input=$2 seconds kilobytes audio
    # shellcheck disable=SC2046
    /usr/bin/time -f "%e %M" -o "$work/time.txt" $(player_command "$player" "$input") > /dev/null 2>&1
    read -r seconds kilobytes < "$work/time.txt"
    audio=$(build/release/bench/trumbel-compare-inputs seconds "$(player_output "$player" "$input")")
    echo "$player $input $(awk -v s="$seconds" -v a="$audio" 'BEGIN { printf "%.2f", (a > 0 ? 1000 * s / a : 0) }')" \
        "$kilobytes $seconds" >> "$work/results.txt"
}

# The median of one column of a player's results for an input.
median() {
    awk -v p="$1" -v i="$2" -v c="$3" '$1 == p && $2 == i { print $c }' "$work/results.txt" \
        | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# One line per player: the median of a column of an input's results and of the peak memory,
# each with trumbel-render's ratio to it.
print_table() {
    local input=$1 column=$2
    for player in "${players[@]}"; do
        echo "$(median "$player" "$input" "$column") $(median "$player" "$input" 4)"
    done | awk -v i="$input" -v names="${players[*]}" '
        BEGIN { split(names, n, " ") }
        { t[NR] = $1; m[NR] = $2 }
        END { for (k = 1; k <= NR; ++k)
                  printf "%-8s %-18s %11.2f %9.2f %9.1f %9.2f\n", i, n[k], t[k], t[1] / t[k], m[k] / 1024, m[1] / m[k] }'
}

prepare
: > "$work/results.txt"
players=(trumbel trumbel-room0 fluidsynth fluidsynth-reverb drumgizmo drumgizmo-stream)
inputs=(groove stress single)
for round in $(seq 1 "$rounds"); do
    for input in "${inputs[@]}"; do
        # Each round starts with another player, so that none always runs on a warm cache.
        for i in "${!players[@]}"; do
            measure "${players[$(( (round + i) % ${#players[@]} ))]}" "$input"
        done
    done
done

echo "Median over $rounds rounds, $rate Hz, wall time including start and kit loading;"
echo "each ratio is trumbel-render's (room 0.3) value divided by the player's:"
printf "%-8s %-18s %11s %9s %9s %9s\n" input player "ms/audio-s" ratio "peak MB" ratio
print_table groove 3
print_table stress 3
echo
echo "A single hit: the wall time from start to end, mostly starting and loading the kit:"
printf "%-8s %-18s %11s %9s %9s %9s\n" input player "s" ratio "peak MB" ratio
print_table single 5
