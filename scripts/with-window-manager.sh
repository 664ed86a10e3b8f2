#!/bin/sh
# Runs a test program on a virtual display of its own that the openbox window manager manages,
# as a desktop would. For window tests that minimise and restore windows; the display the
# other tests share has no window manager. Listing a program's tests needs no display.
set -eu
case " $* " in
    *" --gtest_list_tests "*) exec "$@" ;;
esac
exec xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
    openbox --sm-disable >/dev/null 2>&1 &
    manager=$!
    status=0
    "$@" || status=$?
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
    exit "$status"' with-window-manager "$@"
