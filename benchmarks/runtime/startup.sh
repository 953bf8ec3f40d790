#!/usr/bin/env bash
# Start-up benchmark of the CEF runtime against bare Chromium.
#
#   benchmarks/runtime/startup.sh [BUILD_DIR] [RUNS]
#
# For each run it starts, on a private Xvfb with openbox, once a small
# program on our runtime (engine_probe from BUILD_DIR, default build/default)
# and once bare `chromium --app`, both showing the same local page served on
# 127.0.0.1, and measures the time from the start of the process to the
# page's first contentful paint, and the resident memory (RSS) of the
# browser process two seconds after that paint: for our runtime both our
# own process and the Chromium browser process it drives, for bare Chromium
# its browser process. Prints medians side by side. A benchmark, not a test:
# it asserts nothing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-${KIOSK_BUILD_DIR:-$root/build/default}}
runs=${2:-5}
probe=$build/tests/runtime_engine/engine_probe
chromium=/usr/lib/chromium/chromium

if [ -z "${DISPLAY:-}" ] || [ -z "${STARTUP_BENCH_UNDER_X:-}" ]; then
  export STARTUP_BENCH_UNDER_X=1
  # The whole benchmark is bounded: five minutes at most.
  exec timeout -k 10 300 "$root/tests/support/with-x" "$0" "$build" "$runs"
fi
[ -x "$probe" ] || { echo "startup.sh: $probe is not built (ninja engine_probe)" >&2; exit 1; }
[ -x "$chromium" ] || { echo "startup.sh: Chromium is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/startup-bench.XXXXXX)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$here/fcp_server.py" 0 "$work/fcp.txt" >"$work/port" &
server_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
page="http://127.0.0.1:$port/page.html"

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox --test-type)

now_ms() { date +%s%3N; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# Waits for the FCP report of `who`; prints its time (epoch ms, integer).
wait_fcp() {
  local who=$1
  for _ in $(seq 1 600); do
    if grep -q "^$who " "$work/fcp.txt" 2>/dev/null; then
      grep "^$who " "$work/fcp.txt" | head -1 | awk '{printf "%.0f\n", $2}'
      return 0
    fi
    sleep 0.05
  done
  echo "startup.sh: no first contentful paint from $who" >&2
  return 1
}

# The Chromium browser process under `parent` (or the pid itself).
chromium_browser_pid() {
  local parent=$1
  for pid in $(pgrep -P "$parent" 2>/dev/null); do
    if [ "$(cat /proc/$pid/comm 2>/dev/null)" = chromium ] &&
       ! tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- '--type='; then
      echo "$pid"; return
    fi
  done
}

ours_ms=(); bare_ms=(); ours_rss=(); ours_chromium_rss=(); bare_rss=()
for run in $(seq 1 "$runs"); do
  # Our runtime.
  cache="$work/ours-$run"; mkdir -p "$cache"
  start=$(now_ms)
  "$probe" --cache="$cache" "--url=$page?who=ours-$run" >"$work/ours-$run.log" 2>&1 &
  pid=$!
  fcp=$(wait_fcp "ours-$run")
  sleep 2
  ours_ms+=($((fcp - start)))
  ours_rss+=($(rss_kb "$pid"))
  cpid=$(chromium_browser_pid "$pid")
  ours_chromium_rss+=($([ -n "$cpid" ] && rss_kb "$cpid" || echo 0))
  kill "$pid"; wait "$pid" 2>/dev/null || true

  # Bare Chromium.
  profile="$work/bare-$run"; mkdir -p "$profile"
  start=$(now_ms)
  "$chromium" "${sandbox[@]}" --user-data-dir="$profile" --no-first-run \
    --no-default-browser-check --disable-component-update --disable-sync \
    --disable-background-networking --ozone-platform=x11 \
    --password-store=basic "--app=$page?who=bare-$run" >"$work/bare-$run.log" 2>&1 &
  pid=$!
  fcp=$(wait_fcp "bare-$run")
  sleep 2
  bare_ms+=($((fcp - start)))
  bare_rss+=($(rss_kb "$pid"))
  kill "$pid"; wait "$pid" 2>/dev/null || true
  sleep 0.5
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "Start to first contentful paint of a local page, median of $runs runs"
printf '%-34s %12s %12s\n' "" "our runtime" "bare chromium"
printf '%-34s %12s %12s\n' "start to first paint (ms)" "$(median "${ours_ms[@]}")" "$(median "${bare_ms[@]}")"
printf '%-34s %12s %12s\n' "Chromium browser process RSS (MiB)" \
  "$(( $(median "${ours_chromium_rss[@]}") / 1024 ))" "$(( $(median "${bare_rss[@]}") / 1024 ))"
printf '%-34s %12s %12s\n' "our own process RSS (MiB)" "$(( $(median "${ours_rss[@]}") / 1024 ))" "-"
echo "runs (ms): ours ${ours_ms[*]} / bare ${bare_ms[*]}"
