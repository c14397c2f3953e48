#!/usr/bin/env bash
# Installs the build dependencies, builds LumoVerb with its tests and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure --timeout 600
