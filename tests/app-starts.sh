#!/usr/bin/env bash
# The desktop program starts without any audio or MIDI device, shows its window and stays
# up. Runs inside an X server (xvfb-run); the program's settings go to a fresh home folder.
set -euo pipefail

app=$1
home=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$home"
}
trap cleanup EXIT

HOME=$home "$app" &
pid=$!
for _ in $(seq 1 75); do
    xdotool search --name '^Trumbel$' >/dev/null 2>&1 && break
    sleep 0.2
done
if ! xdotool search --name '^Trumbel$' >/dev/null 2>&1; then
    echo "Das Programm hat kein Fenster geöffnet." >&2
    exit 1
fi
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then
    echo "Das Programm hat sich beendet." >&2
    exit 1
fi
