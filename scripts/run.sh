#!/usr/bin/env bash
# Sets up the machine, builds Trumbel, prepares the three default kits in the build's
# development kit folder (once) and starts the program.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"

cmake --preset release
cmake --build --preset release --target Trumbel trumbel-kit
scripts/default-kits.sh "$root/build/release/kits" build/release/tools/trumbel-kit
exec build/release/app/Trumbel "$@"
