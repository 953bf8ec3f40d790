#!/usr/bin/env bash
# Where the memory of a kiosk program's process tree goes, beside bare
# Chromium on the same page.
#
#   benchmarks/memory.sh [BUILD_DIR] [PAIRS] [PROGRAMS]
#
# BUILD_DIR defaults to $KIOSK_BUILD_DIR or build/default and must hold the
# built programs (scripts/build); PAIRS defaults to 5; PROGRAMS is a comma
# list of kiosk-build-a, kiosk-build-b and kiosk-linux (default
# kiosk-build-a,kiosk-linux). Without a DISPLAY it runs on a private Xvfb
# with openbox (tests/support/with-x).
#
# Each program and bare `chromium --app` (the runtime's switches) load the
# same page from one local HTTPS server, in interleaved starts with a fresh
# profile each. Two seconds after the page's first contentful paint every
# process of the tree is sorted by kind (the program, its renderer helpers,
# Chromium's browser, renderers, extension renderers, GPU and utility
# processes, zygotes) and the PSS, private memory (pages no other process
# maps) and threads of each kind are noted, and the distinct page frames of
# the whole tree are counted (each once; as root, from /proc/PID/pagemap).
# PSS shares a page among every process of the machine that maps it, so
# other Chromiums running beside make it smaller; the distinct pages do not
# depend on them. Printed are the medians per kind for both sides and the
# min / median / max of the whole tree's difference per pair. A benchmark,
# not a test: it asserts nothing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-${KIOSK_BUILD_DIR:-$root/build/default}}
pairs=${2:-5}
programs=${3:-kiosk-build-a,kiosk-linux}

if [ -z "${DISPLAY:-}" ] || [ -z "${KIOSK_BENCH_UNDER_X:-}" ]; then
  export KIOSK_BENCH_UNDER_X=1
  # The whole benchmark is bounded: twenty minutes at most.
  exec timeout -k 10 1200 "$root/tests/support/with-x" "$0" "$build" \
    "$pairs" "$programs"
fi
exec python3 "$here/memory_bench.py" --build "$build" --pairs "$pairs" \
  --programs "$programs"
