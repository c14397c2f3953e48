#!/usr/bin/env bash
# Installs the build dependencies, builds LumoVerb and installs it for the current user:
# VST3 into ~/.vst3, LV2 into ~/.lv2, the standalone application into ~/.local/bin.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-install -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_TESTS=OFF
cmake --build build-install
cmake --install build-install --prefix "$HOME/.local"

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/LumoVerb.vst3"
echo "  LV2         $HOME/.lv2/LumoVerb.lv2"
echo "  Standalone  $HOME/.local/bin/LumoVerb"
