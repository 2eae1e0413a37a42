#!/usr/bin/env bash
# What Vextor Config costs On-Line and idle: the real program (offscreen) against the simulated
# sensor, measured from outside over a window of N seconds (60 by default) once the link is up and
# the first reads are done:
#  - wakeups: voluntary plus involuntary context switches of every thread of the process
#    (/proc/<pid>/task/<tid>/status), per thread and in total, per second;
#  - CPU: user plus system time of the whole process (/proc/<pid>/stat), in percent of one core.
# The simulator is its own process and is not counted.
# Usage: bench/bench_idle.sh [build dir [seconds]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-60}
app=$build/src/app/vextor-config
sim=$build/tools/sensor-sim/vextor-sensor-sim
[ -x "$app" ] && [ -x "$sim" ] || { echo "build $app and $sim first"; exit 1; }

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$app" "$work/vextor-config"
link=$work/sensor
"$sim" --link "$link" >/dev/null 2>&1 &
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
printf '[Vextor]\r\nPortComm=%s\r\n' "$link" >"$work/vextor-config.INI"

export QT_QPA_PLATFORM=offscreen XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run QT_LOGGING_RULES="vextor.link.debug=true"
mkdir -p "$work/run" && chmod 700 "$work/run"
"$work/vextor-config" 2>"$work/log" &
pid=$!
for _ in $(seq 300); do grep -q "link up" "$work/log" 2>/dev/null && break; sleep 0.1; done
grep -q "link up" "$work/log" || { echo "the program did not come On-Line"; cat "$work/log"; exit 1; }
sleep 4 # the poller's start, the 0x10 and 0x15 reads, the first polls

hz=$(getconf CLK_TCK)
# tid name switches run-time-ns, one line per thread
snapshot() {
    for t in /proc/"$pid"/task/*; do
        awk -v tid="${t##*/}" -v name="$(tr ' ' '_' <"$t/comm")" -v ns="$(cut -d' ' -f1 "$t/schedstat")" '
            /^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2}
            END {print tid, name, v + n, ns}' "$t/status"
    done
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

before=$(snapshot)
cpu0=$(cpu_ticks)
t0=$(date +%s%N)
sleep "$seconds"
after=$(snapshot)
cpu1=$(cpu_ticks)
t1=$(date +%s%N)
grep -q "link lost" "$work/log" && echo "warning: the link was lost during the run"

awk -v wall_ns=$((t1 - t0)) -v cpu=$((cpu1 - cpu0)) -v hz="$hz" '
    NR == FNR {start[$1] = $3; run[$1] = $4; next}
    {
        wall = wall_ns / 1e9
        d = $3 - ($1 in start ? start[$1] : 0)
        r = $4 - ($1 in run ? run[$1] : 0)
        total += d
        ran += r
        printf "  %-8s %-18s %7.2f wakeups/s %8.4f %% CPU\n", $1, $2, d / wall, 100 * r / wall_ns
    }
    END {
        printf "whole process: %.2f wakeups/s over %.1f s\n", total / wall, wall
        printf "CPU while On-Line and idle: %.3f %% of one core (run time of the threads; %.2f s by /proc/<pid>/stat: %.3f %%)\n",
            100 * ran / wall_ns, cpu / hz, 100 * cpu / hz / wall
    }' <(echo "$before") <(echo "$after")
