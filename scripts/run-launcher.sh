#!/usr/bin/env bash
# Installs what the launcher needs, builds it and runs it against the local
# service.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ -x "$root/build/bin/orvane-launcher" ]; then
  exec "$root/build/bin/orvane-launcher"
fi
echo "The launcher is not built yet; starting the local service on its own."
exec "$root/build/libexec/orvane-launcher/velmux-service"
