#!/bin/sh
# Starts the stand-alone program and checks that it is still running a few seconds
# later. It gets a fresh home folder so that its saved audio settings stay out of the
# user's. Needs a display (the test run is wrapped in xvfb-run).
program="$1"
if [ -z "$DISPLAY" ]; then
    echo "no display; skipped"
    exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" "$program" >"$home/out.log" 2>&1 &
pid=$!
sleep 4
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the stand-alone program exited early with status $?"
    cat "$home/out.log"
    exit 1
fi

kill "$pid"
for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$pid" 2>/dev/null || exit 0
    sleep 0.5
done
kill -9 "$pid" 2>/dev/null
exit 0
