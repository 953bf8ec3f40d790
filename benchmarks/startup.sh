#!/usr/bin/env bash
# Start and close of the real kiosk programs against bare Chromium.
#
#   benchmarks/startup.sh [BUILD_DIR] [PAIRS] [PROGRAMS]
#
# BUILD_DIR defaults to $KIOSK_BUILD_DIR or build/default and must hold the
# built programs (scripts/build); PAIRS defaults to 10; PROGRAMS is a comma
# list of kiosk-build-a, kiosk-linux (settings on the keyfile backend) and
# kiosk-linux-dconf (settings through dconf on a session bus, as on a GNOME
# desktop), all three by default. Without a DISPLAY it runs on a private
# Xvfb with openbox (tests/support/with-x).
#
# Each program is started against bare `chromium --app` with the switches
# the runtime gives Chromium (and --start-fullscreen), in interleaved pairs,
# each start with a fresh HOME and profile. Both load the same page from one
# local HTTPS server (Chromium's host resolver maps the program's start host
# to it). For each start it notes
#   start -> first contentful paint  from the process start to the paint time
#                                    the page reports (performance API)
#   start -> full screen             to the X event that shows a window full
#                                    screen
#   close -> process exit            from the window manager's close request
#                                    to the exit of the started process
#   whole-tree memory                PSS summed over every process of the
#                                    tree, two seconds after the paint
# and prints, per program, the min / median / max of the per-pair ratios and
# the medians of each side. A benchmark, not a test: it asserts nothing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-${KIOSK_BUILD_DIR:-$root/build/default}}
pairs=${2:-10}
programs=${3:-kiosk-build-a,kiosk-linux,kiosk-linux-dconf}

if [ -z "${DISPLAY:-}" ] || [ -z "${KIOSK_BENCH_UNDER_X:-}" ]; then
  export KIOSK_BENCH_UNDER_X=1
  # The whole benchmark is bounded: half an hour at most.
  exec timeout -k 10 1800 "$root/tests/support/with-x" "$0" "$build" \
    "$pairs" "$programs"
fi
exec python3 "$here/startup_bench.py" --build "$build" --pairs "$pairs" \
  --programs "$programs"
