#!/usr/bin/env bash
# ThreadSanitizer check: builds the processor and the thread check program
# with -fsanitize=thread (clang, build-tsan/) and runs it: parameter values
# written by a host automation thread and by the message thread (editor, state
# saving and restoring, preset loading) while the audio thread processes.
# Any data race it reports makes it fail.
#
# usage: bash scripts/thread-check.sh [audio blocks per edition]
set -euo pipefail
cd "$(dirname "$0")/.."

CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMO_BUILD_PLUGINS=OFF -DLUMO_BUILD_TESTS=ON \
    "-DCMAKE_C_FLAGS=-fsanitize=thread" "-DCMAKE_CXX_FLAGS=-fsanitize=thread" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -fuse-ld=lld"
cmake --build build-tsan --target lumoverb_thread_check

bash scripts/sanitizer-env.sh build-tsan/tests/threads/lumoverb_thread_check "${1:-1500}"
