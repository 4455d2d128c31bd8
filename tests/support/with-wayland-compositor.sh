#!/bin/sh
# Runs a command in a Wayland-only session: a private headless weston, no X
# server, Qt on its Wayland platform.
# Usage: with-wayland-compositor.sh COMMAND [ARGUMENT...]
set -eu
runtime=$(mktemp -d /tmp/orvane-wayland-XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
socket=wayland-test
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$runtime/weston.log" 2>&1 &
compositor=$!
tries=0
until [ -S "$runtime/$socket" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$compositor" 2>/dev/null; then
        echo "The compositor did not start:" >&2
        cat "$runtime/weston.log" >&2
        kill "$compositor" 2>/dev/null || true
        rm -rf "$runtime"
        exit 1
    fi
    sleep 0.1
done
unset DISPLAY
export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
# The headless backend has no seat, and Qt 6.4's Wayland plugin crashes when
# a text field asks a seatless compositor for an input method. Real sessions
# have a seat; only this test environment needs the way round it.
export QT_IM_MODULE=none
status=0
"$@" || status=$?
kill "$compositor" 2>/dev/null || true
wait "$compositor" 2>/dev/null || true
rm -rf "$runtime"
exit "$status"
