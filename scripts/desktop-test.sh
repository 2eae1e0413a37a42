#!/usr/bin/env bash
# The program on a desktop with a window manager, as a user meets it: for each screen size and
# desktop scale, Xvfb with openbox, the simulated sensor and the real program. Checks that every
# visible window lies inside the screen's available area with its frame, that the main window and
# the chart window are 1024 x 768 on the outside at the scale drawn (and can be neither resized
# nor maximised: a double click on its title bar changes nothing), and clicks "Grafico", "Start ADQ", "ESCI" and "Chiudi" with the X pointer at
# the places the program reports (log category vextor.screen at debug level), checking what each
# does. Prints one line per configuration and a total; exits non-zero if any failed.
# Usage: scripts/desktop-test.sh [build dir [WxH:scale...]]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
shift || true
app=$build/src/app/vextor-config
sim=$build/tools/sensor-sim/vextor-sensor-sim
[ -x "$app" ] && [ -x "$sim" ] || { echo "build $app and $sim first"; exit 1; }
for tool in Xvfb openbox xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done

configs=(
    "1024x768 1"
    "1366x768 1" "1366x768 1.25" "1366x768 1.5" "1366x768 2"
    "1920x1080 1" "1920x1080 1.25" "1920x1080 1.5" "1920x1080 2"
    "2560x1440 1" "2560x1440 1.25" "2560x1440 1.5" "2560x1440 2"
)
[ $# -gt 0 ] && configs=("${@/:/ }")

work=$(mktemp -d)
pids=() # what one configuration started, ended by its own ids
stop_all() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
    pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
cp "$app" "$work/vextor-config"

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds or the deadline passes.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

visible() { xdotool search --onlyvisible --name "$1" | grep -q .; }
not_visible() { ! visible "$1"; }
exists() { compgen -G "$1" >/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# The place of a control as the program last reported it: "x y".
place_of() { # log, text, window
    grep -a "control \"$2\" of $3 at " "$1" | tail -n 1 | sed 's/.* at \([0-9-]*\),\([0-9-]*\)$/\1 \2/'
}
click() { # log, text, window
    local at
    at=$(place_of "$@")
    [ -n "$at" ] || { fail "no place reported for \"$2\" of $3"; return 1; }
    # shellcheck disable=SC2086
    xdotool mousemove $at click 1
}

# The outer rectangle of a window, frame included: "x y w h".
outer_of() {
    local id=$1 x y w h l=0 r=0 t=0 b=0 extents
    eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
        /^ *Width:/ {print "w=" $2} /^ *Height:/ {print "h=" $2}')"
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    if [ -n "$extents" ]; then IFS=, read -r l r t b <<<"$extents"; fi
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

problems=()
fail() { problems+=("$*"); }

# Every visible window of the program inside the available area; the designed ones at their
# outer size, fixed.
check_windows() { # pid, scale drawn
    local pid=$1 scale=$2 id name ox oy ow oh ew eh actions
    read -r ax ay aw ah < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d ' ' | cut -d, -f1-4 | tr , ' ')
    ew=$(awk -v s="$scale" 'BEGIN { printf "%d", 1024 * s + 0.5 }')
    eh=$(awk -v s="$scale" 'BEGIN { printf "%d", 768 * s + 0.5 }')
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        name=$(xdotool getwindowname "$id")
        read -r ox oy ow oh < <(outer_of "$id")
        if [ "$ox" -lt "$ax" ] || [ "$oy" -lt "$ay" ] || [ $((ox + ow)) -gt $((ax + aw)) ] ||
            [ $((oy + oh)) -gt $((ay + ah)) ]; then
            fail "\"$name\" ${ow}x${oh}+${ox}+${oy} outside the available ${aw}x${ah}+${ax}+${ay}"
        fi
        case $name in
        "Vextor Config V"* | Grafico | DebugForm)
            if [ $((ow - ew)) -lt -2 ] || [ $((ow - ew)) -gt 2 ] || [ $((oh - eh)) -lt -2 ] ||
                [ $((oh - eh)) -gt 2 ]; then
                fail "\"$name\" is ${ow}x${oh} outside, not ${ew}x${eh}"
            fi
            actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
            if grep -qE 'MAXIMIZE|RESIZE' <<<"$actions"; then
                fail "\"$name\" can be resized or maximised"
            fi
            ;;
        esac
        checked+=("$name ${ow}x${oh}+${ox}+${oy}")
    done
}

run_config() { # WxH scale
    local geometry=$1 scale=$2 dir display pid log scale_drawn
    dir=$work/$geometry-$scale
    mkdir -p "$dir/data"
    problems=()
    checked=()
    Xvfb -displayfd 9 -screen 0 "${geometry}x24" -nolisten tcp 9>"$dir/display" 2>/dev/null &
    pids+=($!)
    wait_for 10 test -s "$dir/display" || { fail "Xvfb did not start"; return; }
    export DISPLAY=:$(head -n 1 "$dir/display")
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    wait_for 10 xprop -root _NET_SUPPORTING_WM_CHECK || { fail "openbox did not start"; return; }
    "$sim" --link "$dir/sensor" >/dev/null 2>&1 &
    pids+=($!)
    wait_for 10 test -e "$dir/sensor" || { fail "no simulated sensor"; return; }
    printf '[Vextor]\r\nLang=0\r\nPortComm=COM1\r\n[Ports]\r\nCOM1=%s\r\n' "$dir/sensor" \
        >"$work/vextor-config.INI"
    log=$dir/app.log
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale XDG_DATA_HOME=$dir/data \
        QT_LOGGING_RULES="vextor.screen.debug=true;vextor.link.debug=true" \
        "$work/vextor-config" >"$log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_for 20 grep -q "link up on" "$log" || { fail "not On-Line"; return; }
    wait_for 10 visible "^Vextor Config V" || { fail "no main window"; return; }
    scale_drawn=$(sed -n 's/.*drawing at scale \([0-9.]*\) .*/\1/p' "$log" | head -n 1)
    scale_drawn=${scale_drawn:-$scale}
    drawn=$scale_drawn
    sleep 0.5 # the window manager's frame settles; the checks below wait for what they need
    check_windows "$pid" "$scale_drawn"

    # A maximise request (openbox: a double click on the title bar) changes nothing.
    local main before after
    main=$(xdotool search --onlyvisible --name "^Vextor Config V" | head -n 1)
    before=$(outer_of "$main")
    read -r ox oy ow _ <<<"$before"
    if xprop -id "$main" _NET_FRAME_EXTENTS | grep -q '='; then
        xdotool mousemove $((ox + ow / 2)) $((oy + 5)) click --repeat 2 --delay 80 1
        sleep 0.5
        after=$(outer_of "$main")
        [ "$before" = "$after" ] || fail "a maximise request changed the main window: $before -> $after"
        xprop -id "$main" _NET_WM_STATE | grep -q MAXIMIZED && fail "the main window was maximised"
    fi

    click "$log" Grafico MainForm || return
    wait_for 10 visible "^Grafico" || { fail "\"Grafico\" did not open the chart window"; return; }
    sleep 0.5
    check_windows "$pid" "$scale_drawn"
    click "$log" "Start ADQ" GraficoForm || return
    wait_for 10 exists "$dir/data/vextor-config/recordings/*.vxrec.open" ||
        fail "\"Start ADQ\" started no recording"
    click "$log" ESCI GraficoForm || return
    wait_for 10 not_visible "^Grafico" || fail "\"ESCI\" did not hide the chart window"

    # An unsaved change makes "Chiudi" ask: the output type, by the keyboard.
    click "$log" ComboBox1 MainForm || return
    sleep 0.5
    xdotool key Down Return
    sleep 0.5
    click "$log" Chiudi MainForm || return
    if wait_for 10 visible "^Vextor Config$"; then
        check_windows "$pid" "$scale_drawn"
        xdotool key Return # "Yes"
        wait_for 10 ended "$pid" || fail "the program did not end after \"Chiudi\""
    else
        fail "\"Chiudi\" did not ask about the unsaved change"
    fi
}

passed=0
failed=0
for config in "${configs[@]}"; do
    read -r geometry scale <<<"$config"
    drawn=
    run_config "$geometry" "$scale"
    stop_all
    label="$geometry scale $scale"
    [ -n "$drawn" ] && [ "$drawn" != "$scale" ] && label+=" (drawn at $drawn)"
    if [ ${#problems[@]} -eq 0 ]; then
        passed=$((passed + 1))
        echo "PASS $label: $(printf '%s\n' "${checked[@]}" | sort -u | paste -sd ';' | sed 's/;/; /g')"
    else
        failed=$((failed + 1))
        echo "FAIL $label: $(printf '%s; ' "${problems[@]}")"
        tail -n 5 "$work/$geometry-$scale/app.log" 2>/dev/null | sed 's/^/    /'
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
