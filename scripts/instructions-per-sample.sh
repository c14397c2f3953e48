#!/usr/bin/env bash
# Instructions per stereo sample of one algorithm, counted by callgrind.
#
#   bash scripts/instructions-per-sample.sh build/bench/lumoverb_bench Hall   # Hall, Room, Plate, Air, "Plate edition"
#   bash scripts/instructions-per-sample.sh build/bench/lumoverb_bench Hall --silent
#
# `lumoverb_bench --profile NAME` prepares one instance (48 kHz, blocks of 512,
# stereo), lets 200 blocks of silence through and then processes three rounds of
# 93 blocks of noise. The count is that of the noise rounds alone (the whole
# measurement less the preparation), divided by their 3 x 93 x 512 samples.
# With --silent it counts an instance whose tail has died away (it sleeps),
# fed three rounds of 93 blocks of silence (`--profile-silent`).
set -euo pipefail

bench="${1:?path to lumoverb_bench}"
name="${2:?algorithm name}"
out="$(mktemp /tmp/lumoverb-callgrind.XXXXXX)"
trap 'rm -f "$out"' EXIT

if [[ ${3:-} == --silent ]]; then
    valgrind --tool=callgrind --callgrind-out-file="$out" "$bench" --profile-silent "$name" > /dev/null 2>&1
    callgrind_annotate --inclusive=yes --threshold=100 "$out" 2> /dev/null \
        | grep -E "timeSilence" | head -n 1 \
        | awk -v name="$name" '{ gsub (",", "", $1); printf "%s, silent: %.0f instructions per stereo sample\n", name, $1 / (3 * 93 * 512) }'
    exit 0
fi

valgrind --tool=callgrind --callgrind-out-file="$out" "$bench" --profile "$name" > /dev/null 2>&1
callgrind_annotate --inclusive=yes "$out" 2> /dev/null \
    | grep -E "realTimeFactor|makeProcessor" \
    | awk -v name="$name" '{ gsub (",", "", $1); v[NR] = $1 }
                           END { printf "%s: %.0f instructions per stereo sample\n", name, (v[1] - v[2]) / (3 * 93 * 512) }'
