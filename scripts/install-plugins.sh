#!/usr/bin/env bash
# Sets up the machine, builds the LV2 and VST3 plug-ins of Trumbel and Trumbel Multi and
# installs them for the current user, with the default kits, so that a DAW on this machine
# finds everything.
#   install-plugins.sh              install, or replace an earlier installation
#   install-plugins.sh --uninstall  remove what was installed, nothing else
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "${1:-}" = "--uninstall" ]; then
    exec "$root/scripts/place-plugins.sh" uninstall
fi
if [ $# -ne 0 ]; then
    echo "Aufruf: $0 [--uninstall]" >&2
    exit 2
fi

"$root/scripts/setup.sh"
cd "$root"
cmake --preset release
cmake --build --preset release --target trumbel_lv2 trumbel_vst3 trumbel_multi_lv2 trumbel_multi_vst3 trumbel-kit
scripts/default-kits.sh "$root/build/release/kits" build/release/tools/trumbel-kit
scripts/place-plugins.sh install "$root/build/release/plugins" "$root/build/release/kits"
