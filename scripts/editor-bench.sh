#!/usr/bin/env bash
# Opening times (first and reopen, editor and pop-out), RSS/PSS per process (program, helper,
# WebKit's network and web processes), and what the open editor burns and draws over 30 s in
# each of three states (idle on the first start with its workflow tour showing, idle with the
# tour dismissed, a playhead on every step at 120 BPM): CPU per process, and the screen updates
# a second with the share of the window each one drew, from the X server's damage records.
# Then what windows nobody sees cost, over 15 s each (the editor shown, minimised and hidden by a
# host's window above it; the pop-out shown and minimised; each but the pop-out shown also with a
# playhead on every step at 120 BPM), the whole program's and the windows' web views' alone, and
# how long after each shows again its page is on the screen. The editor with the real web view
# under a virtual display that the openbox window manager manages, software rendering. Takes
# about six minutes; not part of the test command.
#
# Usage: scripts/editor-bench.sh [build folder, default build] [--paint | --hidden] [helper program to measure instead]
#   --paint   only the three states, without the openings, memory and hidden windows
#   --hidden  only the hidden windows
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
cmake --build "$build" --target editor_bench -j4 >/dev/null
exec scripts/with-window-manager.sh "$build/editor/editor_bench" "$@"
