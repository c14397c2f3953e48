#!/usr/bin/env bash
# Installs the build dependencies, builds LumoVerb with its tests and runs them:
#
#   1. release   Release build (build/): unit and editor tests, the plug-ins,
#                the host validation of the built VST3 and LV2 bundles, the
#                LV2 metadata, both standalones
#   2. sanitize  clang build with AddressSanitizer and UndefinedBehaviorSanitizer
#                (build-sanitize/): the same tests again, then the libFuzzer
#                targets, each run for LUMO_FUZZ_SECONDS (default 60)
#   3. threads   ThreadSanitizer build (build-tsan/): parameters written from
#                other threads while audio runs (scripts/thread-check.sh)
#
# Every build compiles through ccache when it is installed (cmake/LumoCompilerCache.cmake),
# so a second run rebuilds only what changed. LUMO_TEST_STAGES picks stages
# (default "release sanitize threads"). Every stage runs; the script fails if
# any of them failed. Each stage's log goes to LUMO_CI_LOGS (default ci-logs/).
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh || exit 1

stages=${LUMO_TEST_STAGES:-release sanitize threads}
failed=()
timings=()
logs=${LUMO_CI_LOGS:-$PWD/ci-logs}
mkdir -p "$logs"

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
    # One clang build, everything instrumented with ASan and UBSan and with
    # libFuzzer's coverage (LUMO_BUILD_FUZZERS): the unit and editor tests, the
    # plug-ins and standalones (a plug-in finds the sanitizer runtime in the
    # instrumented host that loads it), the host validation, which renders a
    # quarter of its usual audio here, and the fuzz targets. Line tables are
    # all the reports need; lld links fast. The LV2 bundles' metadata is
    # written at build time by a helper that loads the instrumented plug-in;
    # its exit is not checked for leaks.
    CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLUMO_BUILD_TESTS=ON -DLUMO_SANITIZE=ON -DLUMO_BUILD_FUZZERS=ON \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld \
        -DLUMO_VALIDATION_SCALE=0.25 -DLUMO_FUZZ_SECONDS="${LUMO_FUZZ_SECONDS:-60}" &&
    ASAN_OPTIONS=detect_leaks=0 cmake --build build-sanitize &&
    bash scripts/sanitizer-env.sh ctest --test-dir build-sanitize --output-on-failure --timeout 1800 --parallel 2
}

for stage in $stages; do
    case $stage in
        release)  run_stage release release ;;
        sanitize) run_stage sanitize sanitize ;;
        threads)  run_stage threads bash scripts/thread-check.sh ;;
        *) echo "unknown stage: $stage"; failed+=("$stage") ;;
    esac
done

echo
echo "==== summary (stage logs in $logs) ===="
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
