#!/usr/bin/env bash
# Installs what the launcher needs, builds it and runs it. The launcher starts
# the local service beside it by itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$root/build/bin/orvane-launcher" "$@"
