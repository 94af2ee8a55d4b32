#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: in the normal build, again with
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency tests with
# ThreadSanitizer, and a short run of the SFZ fuzzer. Fails when any test fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"

for preset in release asan tsan fuzz; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
