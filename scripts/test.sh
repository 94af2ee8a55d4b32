#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test twice: in the normal build and
# with AddressSanitizer and UndefinedBehaviorSanitizer. Fails when any test fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"

for preset in release asan; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
