#!/usr/bin/env bash
# Runs one fuzz target for a while from its seeds and known failures, and
# prints how many inputs it executed.
# usage: run-fuzzer.sh FUZZER SECONDS SEED_DIR REGRESSION_DIR WORK_DIR ARTIFACT_DIR
set -uo pipefail

fuzzer=$1 seconds=$2 seeds=$3 regressions=$4 work=$5 artifacts=$6
mkdir -p "$work" "$artifacts"

# New inputs go into the work folder (first); the source folders are only read.
log=$(mktemp)
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=3 -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/" "$work" "$seeds" "$regressions" >"$log" 2>&1
status=$?

grep -E 'INFO: seed corpus|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|stat::peak_rss_mb|ERROR|SUMMARY|fuzz check failed|Test unit written' "$log"
executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "$(basename "$fuzzer"): ${executed:-?} executions in ${seconds} s, exit status $status"

if [[ $status -ne 0 ]]; then
    tail -n 60 "$log"
    echo "Failing input(s) in $artifacts; add them to $regressions to replay them in the unit tests."
fi

rm -f "$log"
exit $status
