#!/usr/bin/env bash
# Sets up the machine, builds Trumbel and starts it. Without installed kits it plays the
# synthesised demo kit that this script writes into the build's development kit folder.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"

cmake --preset release
cmake --build --preset release --target Trumbel trumbel-kit
kits="$root/build/release/kits"
if [ ! -f "$kits/demo/kit.sfz" ]; then
    build/release/tools/trumbel-kit demo "$kits/demo"
fi
exec build/release/app/Trumbel "$@"
