#!/usr/bin/env bash
# Applies the project's clang-format style to every tracked C++ file; the
# test command refuses a tree that is out of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
git -C "$root" ls-files -z '*.cpp' '*.h' | (cd "$root" && xargs -0 clang-format -i)
