#!/usr/bin/env bash
# Builds the fuzzing harnesses (fuzz/) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for the given time:
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
# SECONDS defaults to 60 per harness; HARNESS names (logline, scriptbridge,
# statefiles, requesthead, preferences, modelupdates) pick some, default all. FUZZ_JOBS
# harnesses run at once (default: the number of processors). The tree is
# build-fuzz/, configured here with FUZZ_CXXFLAGS as the optimisation and
# debug flags (default "-O1 -gline-tables-only"); FUZZ_BUILD names another
# tree already configured with -DORVANE_FUZZ=ON instead (the test command's
# build-tests/). Corpora grow in TREE/corpus/NAME from the seeds in
# fuzz/seeds/NAME; a crash, a leak or an undefined-behaviour report stops that
# harness, leaves the input in TREE/artifacts/NAME/ and fails the script.
# Leak detection stays on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true

if [ -n "${FUZZ_BUILD:-}" ]; then
  build=$FUZZ_BUILD
else
  build="$root/build-fuzz"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="${FUZZ_CXXFLAGS:--O1 -gline-tables-only}" \
    -DORVANE_FUZZ=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzzers -j "$(nproc)"

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=(logline scriptbridge statefiles requesthead preferences modelupdates)
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run() {
  local name=$1
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name" "$build/logs"
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -dict="$root/fuzz/dictionaries/$name.dict" -artifact_prefix="$build/artifacts/$name/" \
    "$build/corpus/$name" "$root/fuzz/seeds/$name" >"$build/logs/$name.log" 2>&1
}

jobs=${FUZZ_JOBS:-$(nproc)}
declare -A pids=()
failed=()
wait_one() {
  local pid status=0 harness
  wait -n -p pid || status=$?
  for harness in "${!pids[@]}"; do
    if [ "${pids[$harness]}" = "$pid" ]; then
      unset "pids[$harness]"
      if [ "$status" -ne 0 ]; then
        failed+=("$harness")
      fi
    fi
  done
}
for name in "${harnesses[@]}"; do
  while [ ${#pids[@]} -ge "$jobs" ]; do wait_one; done
  run "$name" &
  pids[$name]=$!
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

for name in "${harnesses[@]}"; do
  # libFuzzer's closing statistics: executions per second and the corpus.
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/logs/$name.log" | tail -1)
  corpus=$(find "$build/corpus/$name" -type f | wc -l)
  echo "fuzz_$name: ${execs:-?} exec/s, corpus $corpus inputs"
done
if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "fuzz_$name failed; the end of $build/logs/$name.log:" >&2
    tail -n 60 "$build/logs/$name.log" >&2
  done
  exit 1
fi
