#!/usr/bin/env bash
# cefQuery round trips of the runtime's page bridge beside plain DevTools
# Runtime.evaluate round trips, measured in one run on one Chromium.
#
#   benchmarks/runtime/query_latency.sh [BUILD_DIR] [QUERIES]
#
# BUILD_DIR defaults to $KIOSK_BUILD_DIR or build/default (where
# scripts/build puts it) and must hold benchmarks/query_bench; QUERIES
# defaults to 10000. Without a DISPLAY it runs on a private Xvfb with
# openbox (tests/support/with-x). The whole run is bounded to 5 minutes.
#
# query_bench opens query_bench.html in a views window. The page times each
# cefQuery from the call to its onSuccess (performance.now(), 5 us resolution
# as the page is cross-origin isolated): QUERIES one after another, then
# QUERIES at once. Then the program times Runtime.evaluate("1 + 1") on the
# same page's DevTools session, over the same pipe, from the command written
# to the reply dispatched on the UI thread, the same two ways. 200 unmeasured
# warm-up round trips precede each. A benchmark, not a test: it asserts
# nothing about the figures.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-${KIOSK_BUILD_DIR:-$root/build/default}}
queries=${2:-10000}
bench=$build/benchmarks/query_bench

if [ -z "${DISPLAY:-}" ]; then
  exec "$root/tests/support/with-x" "$0" "$build" "$queries"
fi
[ -x "$bench" ] || {
  echo "query_latency.sh: $bench is not built (ninja query_bench)" >&2
  exit 1
}
[ -x /usr/lib/chromium/chromium ] || {
  echo "query_latency.sh: Chromium is not installed" >&2
  exit 1
}

work=$(mktemp -d /tmp/query-latency.XXXXXX)
trap 'rm -rf "$work"' EXIT

status=0
timeout -k 10 300 "$bench" --cache="$work/cache" \
  --page="$here/query_bench.html" --queries="$queries" --warm-up=200 \
  --deadline-s=280 >"$work/out" 2>"$work/err" || status=$?
if [ "$status" -ne 0 ] || [ "$(grep -c '^RESULT ' "$work/out")" -ne 2 ]; then
  echo "query_latency.sh: query_bench failed (exit $status):" >&2
  grep -v '^\[' "$work/err" >&2 || true
  exit 1
fi

# field <what> <key>: a value of the RESULT line of <what>.
field() {
  sed -n "s/^RESULT $1 .*\b$2=\([^ ]*\).*/\1/p" "$work/out"
}

echo "cefQuery and Runtime.evaluate round trips, $queries each, one Chromium"
printf '%-32s %12s %18s\n' "" "cefQuery" "Runtime.evaluate"
row() {
  printf '%-32s %12s %18s\n' "$1" "$(field cefQuery "$2")" \
    "$(field Runtime.evaluate "$2")"
}
row "median latency (ms)" median_ms
row "p99 latency (ms)" p99_ms
row "mean latency (ms)" mean_ms
row "queries/s, one at a time" sequential_qps
row "queries/s, $queries at once" burst_qps
