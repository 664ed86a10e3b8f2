#!/usr/bin/env bash
# Opening times (first and reopen, editor and pop-out), CPU over 30 s idle and over 30 s of a
# playhead on every step at 120 BPM, and RSS/PSS per process (program, helper, WebKit's
# network and web processes), of the editor with the real web view under a virtual display.
# Takes about two minutes; not part of the test command.
#
# Usage: scripts/editor-bench.sh [build folder, default build] [helper program to measure instead]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
cmake --build "$build" --target editor_bench -j4 >/dev/null
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/editor/editor_bench" "$@"
