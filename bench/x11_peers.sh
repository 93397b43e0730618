#!/usr/bin/env bash
# Stowmere on X11 against the tools people script by hand, on one X server with 200 client
# windows (run inside scripts/x11-session.sh):
#   bench/x11_peers.sh STOWMERE X11_TEST_CLIENT [RUNS] [X11_BENCH]
# - capture: `stowmere save` (reads every window, matches applications, writes the layout) versus
#   `wmctrl -lG` (which only lists), and `stowmere save` sent to a running agent;
# - apply: 100 of the windows moved to another desktop and frame, then `stowmere apply` (moves,
#   sizes and verifies each) versus a wmctrl loop and an xdotool loop doing the same moves (and
#   verifying nothing).
# Prints the median wall time of RUNS runs of each (default 5), and the load average before and
# after. Given X11_BENCH (build/default/bench/x11_bench), it also runs the in-process figures on the
# same windows: capture without process start or file on freshly started clients and again once
# they have been idle for IDLE_SECONDS (default 45; reading idle processes costs more), each
# between runs of `wmctrl -lG`, and at the end the apply's X11 work without the engine's waits.
set -euo pipefail
stowmere=$1
client=$2
runs=${3:-5}
inProcess=${4:-}
idleSeconds=${IDLE_SECONDS:-45}
# The work folder, the clients' cleanup and `run`, as the end-to-end tests have them.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/windowsystem/x11/stowmere_clients.sh"
now() { date +%s.%N; }
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f\n", (b - a) * 1000}'; }

for i in $(seq 0 199); do
  x=$(( (i % 20) * 90 )); y=$(( (i / 20) * 90 ))
  "$client" "Bench$i" Bench "$x" "$y" 300 200 > /dev/null & pids+=($!)
done
for _ in $(seq 300); do
  [[ $(wmctrl -l | grep -c ' Bench') -ge 200 ]] && break
  sleep 0.1
done
[[ $(wmctrl -l | grep -c ' Bench') -ge 200 ]] || { echo "the windows did not appear" >&2; exit 1; }
appeared=$(now)
sleep 1

# `wmctrl -lG` RUNS times, then the in-process capture, then `wmctrl -lG` RUNS times again, so
# both see the same load; the label says which clients.
inProcessCapture() {
  local listing=() t0 t1
  for _ in $(seq "$runs"); do t0=$(now); wmctrl -lG > /dev/null; t1=$(now); listing+=("$(ms "$t0" "$t1")"); done
  echo "load average before the $1 capture: $(cut -d' ' -f1-3 /proc/loadavg)"
  "$inProcess" --benchmark_filter=BM_X11Capture
  for _ in $(seq "$runs"); do t0=$(now); wmctrl -lG > /dev/null; t1=$(now); listing+=("$(ms "$t0" "$t1")"); done
  echo "wmctrl -lG around the $1 capture (200 windows): $(printf '%s\n' "${listing[@]}" | median) ms"
}
[[ -z $inProcess ]] || inProcessCapture fresh

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
capture=(); listing=()
for r in $(seq "$runs"); do
  t0=$(now); run save "Bench$r" > /dev/null 2>&1; t1=$(now); capture+=("$(ms "$t0" "$t1")")
  t0=$(now); wmctrl -lG > /dev/null; t1=$(now); listing+=("$(ms "$t0" "$t1")")
done
echo "capture (stowmere save, 200 windows): $(printf '%s\n' "${capture[@]}" | median) ms"
echo "wmctrl -lG (200 windows):             $(printf '%s\n' "${listing[@]}" | median) ms"

# The same save sent to a running agent, which has the connection and the layouts already.
mkdir -m 0700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" "$stowmere" --window-system x11 --data-dir "$work/data" \
  --config-dir "$work/config" run > "$work/agent.out" 2>&1 &
agent=$!
pids+=($agent)
for _ in $(seq 100); do
  [[ -n $(find "$work/runtime" -type s 2> /dev/null) ]] && break
  sleep 0.1
done
[[ -n $(find "$work/runtime" -type s 2> /dev/null) ]] || { echo "the agent did not start" >&2; exit 1; }
byAgent=()
for r in $(seq "$runs"); do
  # Past the two seconds the agent keeps its answers about applications, as a save by hand is.
  sleep 2.1
  t0=$(now); XDG_RUNTIME_DIR="$work/runtime" run save "Agent$r" > /dev/null 2>&1; t1=$(now)
  byAgent+=("$(ms "$t0" "$t1")")
done
kill -TERM "$agent"
wait "$agent" || true
grep -q -F "“Agent1” was saved." "$work/agent.out" || { echo "the saves did not go through the agent" >&2; exit 1; }
echo "capture (stowmere save through the agent): $(printf '%s\n' "${byAgent[@]}" | median) ms"
echo "load average after the captures: $(cut -d' ' -f1-3 /proc/loadavg)"

if [[ -n $inProcess ]]; then
  sleep "$(awk -v a="$appeared" -v b="$(now)" -v idle="$idleSeconds" \
    'BEGIN {s = idle - (b - a); print (s > 0 ? s : 0)}')"
  inProcessCapture "idle (${idleSeconds} s)"
fi

ids=($(wmctrl -l | awk '$NF ~ /^Bench/ {print $1}' | head -100))
scatter() { for id in "${ids[@]}"; do wmctrl -i -r "$id" -t 2; done; }
apply=(); wmctrlLoop=(); xdotoolLoop=()
for r in $(seq "$runs"); do
  scatter; sleep 0.3
  t0=$(now); run apply Bench1 > /dev/null 2>&1 || true; t1=$(now); apply+=("$(ms "$t0" "$t1")")
  scatter; sleep 0.3
  t0=$(now)
  for id in "${ids[@]}"; do wmctrl -i -r "$id" -t 0; wmctrl -i -r "$id" -e 0,100,100,300,200; done
  t1=$(now); wmctrlLoop+=("$(ms "$t0" "$t1")")
  scatter; sleep 0.3
  t0=$(now)
  for id in "${ids[@]}"; do
    xdotool set_desktop_for_window "$id" 0 windowmove "$id" 100 100 windowsize "$id" 300 200
  done
  t1=$(now); xdotoolLoop+=("$(ms "$t0" "$t1")")
done
echo "apply (stowmere apply, 100 windows moved, verified): $(printf '%s\n' "${apply[@]}" | median) ms"
echo "wmctrl loop (100 windows, desktop + frame):          $(printf '%s\n' "${wmctrlLoop[@]}" | median) ms"
echo "xdotool loop (100 windows, desktop + frame):         $(printf '%s\n' "${xdotoolLoop[@]}" | median) ms"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ -n $inProcess ]]; then
  # The windows go back to where the layout has them first, and the window manager settles, as
  # before the figures above.
  run apply Bench1 > /dev/null 2>&1 || true
  sleep 1
  "$inProcess" --benchmark_filter=BM_X11Apply
fi
