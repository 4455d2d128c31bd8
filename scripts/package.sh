#!/usr/bin/env bash
# Builds the Debian package in a release tree (no tests or benchmarks) and
# checks it with lintian: scripts/package.sh [BUILD-DIR]
# Prints the package's path last; install it with apt-get install ./<path>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-package}
"$root/scripts/install-deps.sh"
# A unity build (several sources per compiler run, each header read once for
# them) with clang, which compiles this code in about two thirds of gcc's time.
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
rm -f "$dir"/orvane-launcher_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/orvane-launcher_*.deb)
# Errors fail; warnings are printed for whoever reads the log.
lintian --fail-on error "$deb"
echo "$deb"
