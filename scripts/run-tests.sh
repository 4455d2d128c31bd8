#!/usr/bin/env bash
# Installs what the tests need, builds once with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs qmllint over the views (any warning fails)
# and runs every test with CTest in that build; runs each fuzzing harness of
# the same build briefly (scripts/fuzz.sh); then builds the Debian package and
# checks it with lintian.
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

# The tree keeps the project's format; a file out of it fails at once, before
# the long build.
git -C "$root" ls-files -z '*.cpp' '*.h' | (cd "$root" && xargs -0 clang-format --dry-run --Werror)

"$root/scripts/build.sh" "$root/build-tests" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON \
  -DCMAKE_UNITY_BUILD=ON
echo "run-tests: built after ${SECONDS} s"
"$root/scripts/lint-qml.sh" "$root/build-tests"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$root/build-tests" --output-on-failure -j "$(nproc)"
echo "run-tests: tests passed after ${SECONDS} s"

# Each fuzzing harness of this build for 20 s: a crash on the seeds or a
# quick find fails.
FUZZ_BUILD="$root/build-tests" "$root/scripts/fuzz.sh" 20
echo "run-tests: fuzzed after ${SECONDS} s"

# The Debian package builds from a release tree and passes lintian.
"$root/scripts/package.sh" "$root/build-package"
echo "run-tests: package checked after ${SECONDS} s"
