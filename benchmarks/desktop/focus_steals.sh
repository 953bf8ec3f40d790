#!/usr/bin/env bash
# Focus-keeper benchmark: how long other windows keep the input focus taken
# from kiosk-linux, under openbox and under mutter.
#
#   benchmarks/desktop/focus_steals.sh [BUILD_DIR] [TRIES]
#
# For each window manager it starts kiosk-linux (from BUILD_DIR, default
# build/default) on a private Xvfb (tests/support/with-x) and makes TRIES
# tries (default 20) of each kind: a steal after the window manager has
# activated the kiosk, a steal after a click on a page button whose
# window.open with window features is refused, a newly mapped window, and
# several steals in a row. For each kind it prints how many tries left the
# focus away longer than 0.5 s (or for good) and how many left the kiosk
# below another window, and the longest and median times away, looked at
# every 5 ms. A benchmark, not a test: it asserts nothing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-${KIOSK_BUILD_DIR:-$root/build/default}}
tries=${2:-20}
program=$build/src/kiosk/kiosk-linux
[ -x "$program" ] || { echo "focus_steals.sh: $program is not built" >&2; exit 1; }

status=0
for wm in openbox mutter; do
  echo "== $wm: $tries tries of each kind"
  # Each window manager's run is bounded: 20 minutes at most.
  WITH_X_WM=$wm timeout -k 10 1200 "$root/tests/support/with-x" \
    python3 -B "$here/focus_steals.py" --program "$program" --tries "$tries" |
    grep -E '^\[|held|Error|error' || status=1
done
exit $status
