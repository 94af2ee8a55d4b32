#!/usr/bin/env bash
# Sets up the machine, builds Trumbel, prepares the three default kits in the build's
# development kit folder (once) and starts the program.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"

cmake --preset release
cmake --build --preset release --target Trumbel trumbel-kit
kits="$root/build/release/kits"
if ! scripts/default-kits.sh "$kits" build/release/tools/trumbel-kit; then
    echo "Die Standard-Kits konnten nicht vorbereitet werden; Trumbel spielt das synthetische Demo-Kit." >&2
    if [ ! -f "$kits/demo/kit.sfz" ]; then
        build/release/tools/trumbel-kit demo "$kits/demo"
    fi
fi
exec build/release/app/Trumbel "$@"
