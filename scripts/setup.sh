#!/usr/bin/env bash
# Prepares a Debian 12 machine for building Trumbel: installs the missing Debian
# packages and fetches JUCE 9 from Debian's unstable suite into third_party/juce.
# Safe to run again: a ready machine is left alone and nothing is downloaded.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
juce_dir="$root/third_party/juce"
# shellcheck source=debian-packages.sh
. "$root/scripts/debian-packages.sh"
# shellcheck source=debian-sid.sh
. "$root/scripts/debian-sid.sh"

packages=(
    build-essential cmake ninja-build pkg-config ccache dpkg-dev clang clang-format libclang-rt-14-dev xvfb xauth xdotool
    fonts-lato libjack-jackd2-dev jackd2 imagemagick ardour jalv lilv-utils
    libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libxi-dev
    libflac-dev libvorbis-dev libogg-dev libopus-dev libopusfile-dev libopusenc-dev
    libpng-dev libjpeg-dev libwebp-dev zlib1g-dev libfftw3-dev
    lv2-dev
)

juce_version() {
    sed -n 's/^ *version: *//p' "$juce_dir/modules/juce_core/juce_core.h" | head -n 1
}

require_juce_9() {
    local version=$1 major
    major=${version%%.*}
    if ! [[ "$major" =~ ^[0-9]+$ ]] || [ "$major" -lt 9 ]; then
        echo "JUCE $version ist zu alt: Trumbel braucht JUCE 9.0 oder neuer." >&2
        exit 1
    fi
}

fetch_juce() {
    if [ -f "$juce_dir/modules/juce_core/juce_core.h" ]; then
        return
    fi
    sid_apt_update
    local deb_version
    deb_version=$(sid_package_version juce-modules-source-data)
    if [ -z "$deb_version" ]; then
        echo "Debians unstable-Zweig bietet kein Paket juce-modules-source-data an." >&2
        exit 1
    fi
    require_juce_9 "${deb_version#*:}"
    rm -rf "$juce_dir"
    sid_fetch_folder juce-modules-source-data usr/share/juce/modules "$juce_dir/modules"
    echo "$deb_version" > "$juce_dir/debian-version"
}

install_missing_packages "${packages[@]}"
fetch_juce
version=$(juce_version)
require_juce_9 "$version"
echo "JUCE $version ($(cat "$juce_dir/debian-version")) in $juce_dir"
