#!/bin/sh
# Runs a command on a desktop as a screen reader finds it: a private session
# bus with the accessibility bus on it, and Qt's bridge to that bus on.
# Usage: with-accessibility-bus.sh COMMAND [ARGUMENT...]
set -eu
if [ -z "${ORVANE_A11Y_SESSION_READY:-}" ]; then
    export ORVANE_A11Y_SESSION_READY=1
    exec dbus-run-session -- "$0" "$@"
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
tries=0
until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "The accessibility bus did not start" >&2
        kill "$bus" 2>/dev/null || true
        exit 1
    fi
    sleep 0.1
done
status=0
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" || status=$?
kill "$bus" 2>/dev/null || true
exit "$status"
