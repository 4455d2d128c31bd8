#!/bin/sh
# Runs a command on a private X server with a real window manager, so tests
# can see what a desktop does with our windows (stacking, transient dialogs).
# Usage: with-window-manager.sh COMMAND [ARGUMENT...]
set -eu
if [ -z "${ORVANE_WM_DISPLAY_READY:-}" ]; then
    export ORVANE_WM_DISPLAY_READY=1
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The window manager announces itself on the root window once it manages.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "The window manager did not start" >&2
        kill "$wm" 2>/dev/null || true
        exit 1
    fi
    sleep 0.1
done
status=0
"$@" || status=$?
kill "$wm" 2>/dev/null || true
wait "$wm" 2>/dev/null || true
exit "$status"
