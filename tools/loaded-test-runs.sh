#!/usr/bin/env bash
# Runs the whole suite RUNS times in a row (default 10) with `ctest -j2` while two busy
# loops keep both cores of the machine loaded, as CI's shared machines are. Stops at the
# first red run. The busy loops end with the script, and after an hour at the latest.
#   tools/loaded-test-runs.sh [RUNS] [BUILD_DIR]
set -euo pipefail
runs=${1:-10}
build=${2:-build}
busy=()
for _ in 1 2; do
  timeout 3600 sh -c 'while :; do :; done' &
  busy+=($!)
done
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT
for run in $(seq "$runs"); do
  echo "== loaded run $run of $runs"
  ctest --test-dir "$build" -j2 --output-on-failure >"/tmp/kovit-loaded-run-$run.log" 2>&1 || {
    tail -n 40 "/tmp/kovit-loaded-run-$run.log"
    echo "run $run failed; its log: /tmp/kovit-loaded-run-$run.log"
    exit 1
  }
  tail -n 3 "/tmp/kovit-loaded-run-$run.log" | head -n 1
done
echo "$runs passed, 0 failed"
