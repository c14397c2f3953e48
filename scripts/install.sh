#!/usr/bin/env bash
# Installs the build dependencies, builds LumoVerb and installs it for the current user:
# the VST3 plug-ins into ~/.vst3, the LV2 plug-ins into ~/.lv2, the standalone applications
# and the renderer lumoverb-render into ~/.local/bin, the factory presets into
# ~/.local/share/Mirren Effects. Then it renders the demo, so you can hear it without a host.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-install -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_TESTS=OFF
cmake --build build-install
cmake --install build-install --prefix "$HOME/.local"

demo="$HOME/LumoVerb Demo"
"$HOME/.local/bin/lumoverb-render" --demo "$demo"

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/LumoVerb.vst3, $HOME/.vst3/LumoVerb Plate.vst3"
echo "  LV2         $HOME/.lv2/LumoVerb.lv2, $HOME/.lv2/LumoVerb Plate.lv2"
echo "  Standalone  $HOME/.local/bin/LumoVerb, $HOME/.local/bin/LumoVerb-Plate"
echo "  Renderer    $HOME/.local/bin/lumoverb-render"
echo "  Presets     ${XDG_DATA_HOME:-$HOME/.local/share}/Mirren Effects/LumoVerb/Presets"
echo "The demo is in \"$demo\": dry.wav, then one file per algorithm and a few presets."
