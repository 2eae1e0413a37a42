#!/usr/bin/env bash
# Start-up of Vextor Config with an empty recordings folder against a crowded one (3,000
# journals left unfinished and a 1 GiB one, every record of it whole): the time from the launch
# to the main window shown (on Xvfb) and to On-Line (the simulated sensor's first measurement
# poll, 0x50), and the program's peak resident memory. Runs each case several times from a fresh copy of its
# folder (a start recovers what it finds, so the next start would find nothing).
# Usage: bench/bench_startup.sh [build dir] [runs]  (VEXTOR_JOURNAL_WRITER: another journal_writer)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-5}
app=$build/src/app/vextor-config
sim=$build/tools/sensor-sim/vextor-sensor-sim
writer=${VEXTOR_JOURNAL_WRITER:-$build/tests/recording/journal_writer}
[ -x "$app" ] && [ -x "$sim" ] && [ -x "$writer" ] || { echo "build $app, $sim and $writer first"; exit 1; }

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$app" "$work/vextor-config"

# The crowded folder, written in the journal's own format (header, then 24-byte records with
# their number and CRC-32).
mkdir -p "$work/crowded/vextor-config/recordings" "$work/empty/vextor-config/recordings"
python3 - "$work/crowded/vextor-config/recordings" <<'PY'
import os, struct, sys, zlib
folder = sys.argv[1]
def header(window, start):
    return ("VEXTOR-RECORDING 1\nwindow=%s\nstart=%s\noutput=1\ntitle=Portata [m³/h]\n"
            "unit=m³/h\nfullscale=500\n\n" % (window, start)).encode()
def records(count, t0):
    out = bytearray()
    for i in range(count):
        body = struct.pack('<qiiI', t0 + i * 1000, i % 500, 200 + i % 50, i)
        out += body + struct.pack('<I', zlib.crc32(body))
    return bytes(out)
for n in range(3000):
    with open(os.path.join(folder, 'grafico-20261101-000000-77-%d.vxrec.open' % n), 'wb') as f:
        f.write(header('Grafico', '2026-11-01T00:00:00+01:00') + records(60, 1793487600000))
PY
# The 1 GiB one (44.7 million records), left unfinished by the journal's own writer.
"$writer" "$work/crowded/vextor-config/recordings" 44739243 --sync-ms 100000000 >/dev/null

link=$work/sensor
"$sim" --link "$link" --verbose 2>>"$work/sim.log" >/dev/null &
for _ in $(seq 200); do [ -e "$link" ] && break; sleep 0.05; done
printf '[Vextor]\r\nPortComm=%s\r\n' "$link" >"$work/vextor-config.INI"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    work=$1; runs=$2
    for case in empty crowded; do
        shown_all=(); online_all=(); rss_all=()
        for i in $(seq "$runs"); do
            rm -rf "$work/data"; cp -r --sparse=always "$work/$case" "$work/data"
            : >"$work/sim.log"
            start=$(date +%s%N)
            XDG_DATA_HOME=$work/data "$work/vextor-config" & pid=$!
            shown=""; online=""
            for _ in $(seq 3000); do
                now=$(date +%s%N)
                if [ -z "$shown" ] && xwininfo -root -tree 2>/dev/null | grep -q "Vextor Config V"; then
                    shown=$(( (now - start) / 1000000 ))
                fi
                if [ -z "$online" ] && grep -aq "rx 02 06 01 50" "$work/sim.log"; then
                    online=$(( (now - start) / 1000000 ))
                fi
                [ -n "$shown" ] && [ -n "$online" ] && break
                sleep 0.005
            done
            rss=$(awk "/VmHWM/ {print \$2}" /proc/$pid/status)
            kill $pid; wait $pid 2>/dev/null || true
            shown_all+=("$shown"); online_all+=("$online"); rss_all+=("$rss")
            echo "$case folder, run $i: shown after $shown ms, On-Line after $online ms, peak RSS $((rss / 1024)) MiB"
        done
        median() { printf "%s\n" "$@" | sort -n | awk "{a[NR]=\$1} END {print a[int((NR+1)/2)]}"; }
        echo "$case folder: median shown $(median "${shown_all[@]}") ms, On-Line $(median "${online_all[@]}") ms, peak RSS $(( $(median "${rss_all[@]}") / 1024 )) MiB"
    done
' _ "$work" "$runs"
