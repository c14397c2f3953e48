#!/usr/bin/env bash
# Installs the build dependencies, builds LumoVerb with its tests and runs them:
#
#   1. release   Release build (build/): unit tests, the plug-ins, the host
#                validation of the built VST3 and LV2 bundles, the LV2 metadata
#   2. sanitize  gcc build with AddressSanitizer and UndefinedBehaviorSanitizer
#                (build-asan/): unit tests, plug-ins, host validation, LV2
#                metadata, the thread stress test
#   3. fuzz      clang build (build-fuzz/): the libFuzzer targets, each run for
#                LUMO_FUZZ_SECONDS (default 60)
#   4. threads   ThreadSanitizer build (build-tsan/): parameters written from
#                other threads while audio runs (scripts/thread-check.sh)
#
# LUMO_TEST_STAGES picks stages (default "release sanitize fuzz threads"). Every
# stage runs; the script fails if any of them failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh || exit 1

stages=${LUMO_TEST_STAGES:-release sanitize fuzz threads}
failed=()
timings=()
logs=$(mktemp -d)

run_stage() {
    local name=$1; shift
    local start=$SECONDS
    echo
    echo "==== stage: $name ===="
    "$@" 2>&1 | tee "$logs/$name.log"
    if [[ ${PIPESTATUS[0]} -eq 0 ]]; then
        timings+=("$name: passed in $((SECONDS - start)) s")
    else
        timings+=("$name: FAILED after $((SECONDS - start)) s")
        failed+=("$name")
    fi
}

release() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_TESTS=ON &&
    cmake --build build &&
    ctest --test-dir build --output-on-failure --timeout 1800 --parallel 2
}

sanitize() {
    # gcc builds everything with ASan and UBSan (LUMO_SANITIZE): the unit
    # tests, the plug-ins (which link gcc's shared sanitizer runtime, so that a
    # host loads them) and the host validation, which renders a quarter of its
    # usual audio here. Line tables are all the reports need; lld links fast.
    # The LV2 bundles' metadata is written at build time by a helper that loads
    # the instrumented plug-in; its exit is not checked for leaks.
    CC=gcc CXX=g++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLUMO_BUILD_TESTS=ON -DLUMO_SANITIZE=ON \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld \
        -DLUMO_VALIDATION_SCALE=0.25 &&
    ASAN_OPTIONS=detect_leaks=0 cmake --build build-asan &&
    bash scripts/sanitizer-env.sh ctest --test-dir build-asan --output-on-failure --timeout 1800 --parallel 2
}

fuzz() {
    # clang builds the core with ASan, UBSan and libFuzzer's coverage; the
    # fuzz targets link libFuzzer. No plug-ins here.
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLUMO_BUILD_PLUGINS=OFF -DLUMO_BUILD_TESTS=ON -DLUMO_SANITIZE=ON -DLUMO_BUILD_FUZZERS=ON \
        -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
        -DLUMO_FUZZ_SECONDS="${LUMO_FUZZ_SECONDS:-60}" &&
    cmake --build build-fuzz --target lumoverb_fuzz_state lumoverb_fuzz_preset lumoverb_fuzz_text &&
    bash scripts/sanitizer-env.sh ctest --test-dir build-fuzz --output-on-failure --verbose -R '^fuzz_'
}

for stage in $stages; do
    case $stage in
        release)  run_stage release release ;;
        sanitize) run_stage sanitize sanitize ;;
        fuzz)     run_stage fuzz fuzz ;;
        threads)  run_stage threads bash scripts/thread-check.sh ;;
        *) echo "unknown stage: $stage"; failed+=("$stage") ;;
    esac
done

echo
echo "==== summary ===="
printf '  %s\n' "${timings[@]}"

if ((${#failed[@]} > 0)); then
    # What failed, again at the end, where a truncated log still shows it.
    for name in "${failed[@]}"; do
        [[ -f $logs/$name.log ]] || continue
        echo
        echo "==== what failed in $name ===="
        grep -E 'Failed|\*\*\*|  FAIL |ERROR|SUMMARY:|runtime error|fuzz check failed|Test unit written|deadly signal|Timeout|exit status [1-9]|FAILED' \
            "$logs/$name.log" | grep -v -E '^ *[0-9]+% tests passed' | tail -n 40
    done
    echo
    echo "failed stages: ${failed[*]}"
    exit 1
fi
