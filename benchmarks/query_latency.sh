#!/usr/bin/env bash
# Page query round trips of a real kiosk program beside raw DevTools binding
# round trips on the same Chromium.
#
#   benchmarks/query_latency.sh [BUILD_DIR] [PROGRAM] [ROUNDS] [PER_ROUND]
#
# BUILD_DIR defaults to $KIOSK_BUILD_DIR or build/default and must hold the
# program and benchmarks/raw_binding (scripts/build); PROGRAM defaults to
# kiosk-build-a (kiosk-linux and kiosk-build-b work too); ROUNDS to 10 and
# PER_ROUND to 1000. Without a DISPLAY it runs on a private Xvfb with openbox
# (tests/support/with-x).
#
# The program opens a page from a local HTTPS server (its start host mapped
# there) with 10,000 keys in its key-value store. Chromium also listens on a
# DevTools port, where raw_binding adds a binding of its own to the same page
# and answers each call with Runtime.evaluate. The page times, with
# performance.now(), three kinds of round trip in turns: the raw binding,
# cefQuery "kiosk.version" and cefQuery "storage.getItem" through the
# program's real handlers, so that each query is timed beside a raw round
# trip under the same conditions. Printed are the medians over the rounds of
# each kind's median, the min / median / max over the rounds of the median
# per-turn ratio to the raw binding, and the CPU time that the program's own
# processes (the program and its renderer helpers) and Chromium's spent per
# round trip of each kind (median over the rounds, from a block of each kind
# after the turns of each round), which a busy machine disturbs less than the
# times. A benchmark, not a test.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-${KIOSK_BUILD_DIR:-$root/build/default}}
program=${2:-kiosk-build-a}
rounds=${3:-10}
per_round=${4:-1000}

if [ -z "${DISPLAY:-}" ] || [ -z "${KIOSK_BENCH_UNDER_X:-}" ]; then
  export KIOSK_BENCH_UNDER_X=1
  # The whole benchmark is bounded: fifteen minutes at most.
  exec timeout -k 10 900 "$root/tests/support/with-x" "$0" "$build" \
    "$program" "$rounds" "$per_round"
fi
exec python3 "$here/query_bench.py" --build "$build" --root "$root" \
  --program "$program" --rounds "$rounds" --per-round "$per_round"
