#!/usr/bin/env bash
# Fails when a C++ file of the project's own is not as the project's .clang-format lays it
# out, and names the places. Fix with: clang-format -i FILE
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if ! git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
    echo "Die genannten Dateien sind nicht nach .clang-format formatiert (clang-format -i DATEI)." >&2
    exit 1
fi
