#!/usr/bin/env bash
# Build options that exclude each other stop the configuration with a reason instead of
# one silently overriding the other.
# Usage: cmake-refuses-flavours.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

refused() {
    local expected=$1 output
    shift
    rm -rf "${build:?}"/*
    if output=$(cmake -S "$source_dir" -B "$build" -G Ninja "$@" 2>&1); then
        echo "FEHLGESCHLAGEN: cmake $* wurde angenommen." >&2
        exit 1
    fi
    # CMake wraps its messages; the reason is looked for in the unwrapped text.
    if ! tr -s ' \n' '  ' <<< "$output" | grep -q "$expected"; then
        echo "FEHLGESCHLAGEN: cmake $* nennt nicht den Grund '$expected':" >&2
        echo "$output" | tail -n 5 >&2
        exit 1
    fi
}

refused "exclude each other" -DTRUMBEL_SANITIZE=ON -DTRUMBEL_TSAN=ON
refused "of its own" -DTRUMBEL_FUZZ=ON -DTRUMBEL_TSAN=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
refused "needs clang" -DTRUMBEL_FUZZ=ON -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
