#!/usr/bin/env bash
# Installs everything LumoVerb needs to build and test on Debian 12.
# Run as root, or as a user that may use sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3 ccache
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxrender-dev
    libgl-dev
    libflac-dev libvorbis-dev libogg-dev
    libpng-dev libjpeg-dev zlib1g-dev libexpat1-dev
    libgtest-dev googletest libbenchmark-dev
    lilv-utils lv2-dev
    clang libclang-rt-14-dev llvm lld
    xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    echo "All build dependencies are installed."
    exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
