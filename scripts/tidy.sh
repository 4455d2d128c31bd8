#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over our C++ sources; any
# finding fails it.
#   scripts/tidy.sh [BUILD_DIR] [--all | --since COMMIT]
#
# Which files. The whole tree is about 200 sources, and each one costs
# clang-tidy 6 to 35 s of processor time (the Qt and gRPC headers parsed,
# then a hundred checks matched against all of it): about 25 minutes on a
# two-core machine with nothing else to do, far more than the test command
# can spare beside its tests. So by default it checks the files changed
# since a base, and the tree was made clean once, as a whole, with --all.
# The base is, in this order:
#   - COMMIT given with --since, or $TIDY_BASE;
#   - on a branch that is not on origin/main (a developer's branch or
#     worktree), where it leaves origin/main;
#   - otherwise (CI's clone of main, whose newest commits are the work being
#     checked) the newest commit made more than 3 hours before HEAD, by
#     commit time: one piece of work's commits are made within a few hours
#     of each other, and the window needs no state kept between runs.
# A changed header is checked through the source of the same name or, for a
# header without one, the first source that includes it. With --all every
# source is checked.
#
# The compilation database comes from a tree of its own (BUILD_DIR, default
# build-tidy), configured as the test build is but with one entry per source
# (no unity build) and without the precompiled header (clang-tidy would need
# it built). Of the generated sources only those our files include are made:
# the protocol's headers and the moc output a test includes ("tst_x.moc").
# The generators' own commands are run, not their build targets: CMake orders
# a target's code generation after every library the target links, which
# would build most of the tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tidy"
mode=changed
base=${TIDY_BASE:-}
while [ $# -gt 0 ]; do
  case $1 in
    --all) mode=all ;;
    --since) base=$2; shift ;;
    *) build=$(realpath -m "$1") ;;
  esac
  shift
done
jobs=${TIDY_JOBS:-$(nproc)}

# The sources and headers to check, relative to the root.
ours='^(src|service|tests|bench|fuzz)/.*\.(cpp|h)$'
if [ "$mode" = changed ]; then
  if [ -z "$base" ]; then
    if git -C "$root" rev-parse -q --verify origin/main >/dev/null \
      && ! git -C "$root" merge-base --is-ancestor HEAD origin/main; then
      base=$(git -C "$root" merge-base HEAD origin/main)
    else
      since=$(($(git -C "$root" log -1 --format=%ct HEAD) - 3 * 3600))
      base=$(git -C "$root" log -1 --format=%H --until="@$since" HEAD || true)
    fi
  fi
  if [ -n "$base" ]; then
    mapfile -t files < <(git -C "$root" diff --name-only --diff-filter=d "$base" -- | grep -E "$ours" || true)
    echo "tidy: the files changed since $(git -C "$root" log -1 --format='%h (%cd)' --date=iso "$base")"
  else
    # A history too short to reach the base: every file is new.
    mapfile -t files < <(git -C "$root" ls-files | grep -E "$ours" || true)
    echo "tidy: no commit before the window, so every file"
  fi
else
  mapfile -t files < <(git -C "$root" ls-files | grep -E "$ours" || true)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON \
  -DCMAKE_UNITY_BUILD=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# The sources of the database among the files: a header stands for the
# source of the same name.
declare -A known
while IFS= read -r file; do known[$file]=1; done \
  < <(sed -n 's/^  "file": "\(.*\)"$/\1/p' "$build/compile_commands.json")
declare -A wanted
for name in "${files[@]}"; do
  path="$root/${name%.h}"
  [ "$path" = "$root/$name" ] || path="$path.cpp"
  if [ -n "${known[$path]:-}" ]; then
    wanted[$path]=1
  elif [ "${name%.h}" != "$name" ]; then
    # A header without a source of its own: the first source that includes it.
    while IFS= read -r includer; do
      if [ -n "${known[$root/$includer]:-}" ]; then wanted[$root/$includer]=1; break; fi
    done < <(git -C "$root" grep -l -F "#include \"$(basename "$name")\"" -- src service tests bench fuzz || true)
  fi
done
mapfile -t sources < <(printf '%s\n' "${!wanted[@]}" | sort | grep . || true)
if [ ${#sources[@]} -eq 0 ]; then
  echo "tidy: no source to check"
  exit 0
fi

# Generated sources those files include.
targets=(src/protocol/generated/velmux.grpc.pb.h src/protocol/generated/velmux.pb.h)
for source in "${sources[@]}"; do
  for moc in $(sed -n 's/^#include "\(.*\)\.moc"$/\1/p' "$source"); do
    dir=$(dirname "${source#"$root"/}")
    targets+=("$dir/${moc}_autogen/timestamp")
  done
done
ninja -C "$build" -t commands -s "${targets[@]}" | sh -e >"$build/tidy-generate.log" 2>&1 || {
  cat "$build/tidy-generate.log"
  exit 1
}

echo "tidy: ${#sources[@]} sources, $jobs at a time"
escaped=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export build escaped out
status=0
printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -I{} sh -c '
  log="$out/$(printf "%s" "$1" | tr / _).log"
  clang-tidy -p "$build" --quiet --use-color=false \
    --header-filter="^$escaped/(src|service|tests|bench|fuzz)/" "$1" >"$log" 2>&1 || echo "$1" >>"$out/failed"
' tidy {} || status=$?

# Only the findings: clang-tidy also counts the warnings it suppressed.
for log in "$out"/*.log; do
  grep -v -E '^[0-9]+ (warnings?|errors?)( and [0-9]+ (warnings?|errors?))? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Error while processing' "$log" || true
done
if [ -s "$out/failed" ] || [ "$status" -ne 0 ]; then
  echo "tidy: findings in $(sort -u "$out/failed" 2>/dev/null | wc -l) sources" >&2
  exit 1
fi
echo "tidy: no findings"
