#!/usr/bin/env bash
# Installs what the tests need, builds once with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs qmllint over the views (any warning fails)
# and runs every test with CTest in that build; beside the tests, runs
# clang-tidy over the files changed lately (scripts/tidy.sh), each fuzzing
# harness of the same build briefly (scripts/fuzz.sh), and builds the Debian
# package and checks it with lintian.
# One clang build serves the tests and the fuzzing harnesses (the harnesses
# need clang, and it compiles this code in about two thirds of gcc's time), so
# every library carries libFuzzer's coverage hooks, which cost the tests
# little. A unity build (several sources per compiler run, each header read
# once for them), optimisation off and debug info as line tables only keep
# the build short on small machines; the benchmarks are built too, so they
# keep compiling, but not run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

# The tree keeps the project's format (scripts/format.sh applies it); a file
# out of it fails at once, before the long build. A warning fails the build.
git -C "$root" ls-files -z '*.cpp' '*.h' | (cd "$root" && xargs -0 clang-format --dry-run --Werror)

"$root/scripts/build.sh" "$root/build-tests" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
echo "run-tests: built after ${SECONDS} s"
"$root/scripts/lint-qml.sh" "$root/build-tests"

# The tests spend much of their time waiting on processes, pages and timers.
# Meanwhile, at the lowest priority so they take only what the tests leave
# idle: clang-tidy over the files changed lately, one file per processor at
# about half a GiB each (the whole tree would take it about 25 minutes of
# both processors, see scripts/tidy.sh; any finding fails); each fuzzing
# harness of this build for 20 s, one at a time so that the stages together
# stay within a small machine's memory (a crash on the seeds or a quick find
# fails); and the Debian package from a release tree, checked with lintian.
logs="$root/build-tests/run-tests"
mkdir -p "$logs"
nice -n 19 "$root/scripts/tidy.sh" "$root/build-tidy" >"$logs/tidy.log" 2>&1 &
tidy=$!
FUZZ_BUILD="$root/build-tests" FUZZ_JOBS=1 nice -n 19 "$root/scripts/fuzz.sh" 20 >"$logs/fuzz.log" 2>&1 &
fuzz=$!
nice -n 19 "$root/scripts/package.sh" "$root/build-package" >"$logs/package.log" 2>&1 &
package=$!

failed=()
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-tests" --output-on-failure -j "$(nproc)" || failed+=(tests)
echo "run-tests: tests done after ${SECONDS} s"
passed=()
for stage in tidy fuzz package; do
  if wait "${!stage}"; then passed+=("$stage"); else failed+=("$stage"); fi
  echo "run-tests: $stage done after ${SECONDS} s"
done
# A CI log may keep only its end: the log of a stage that failed comes last.
for stage in "${passed[@]}" "${failed[@]}"; do
  if [ "$stage" = tests ]; then
    echo "run-tests: tests that failed (their output is above):"
    cat "$root/build-tests/Testing/Temporary/LastTestsFailed.log"
  else
    cat "$logs/$stage.log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-tests: failed: ${failed[*]}" >&2
  exit 1
fi
