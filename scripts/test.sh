#!/usr/bin/env bash
# Sets up the machine, checks the formatting of the C++ files, then builds and runs every
# test: in the normal build, again with AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency tests with ThreadSanitizer, and short runs of the fuzzers, all in a
# virtual X server (Xvfb). Fails when any test fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
"$root/scripts/check-format.sh"

# Tests that read the SFZ corpus beside the project fail here when it is missing, instead
# of skipping as they do in a hand-run.
export TRUMBEL_REQUIRE_SFZ_CORPUS=1
# The same for the default kits, which the release build's trumbel-kit imports once into
# build/release/kits, where the program and the tests of every build find them.
export TRUMBEL_REQUIRE_DEFAULT_KITS=1

for preset in release asan tsan fuzz; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    if [ "$preset" = release ]; then
        scripts/default-kits.sh "$root/build/release/kits" build/release/tools/trumbel-kit
    fi
    # One virtual X server for all tests: the editor's tests draw and measure as on screen.
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$preset"
done
