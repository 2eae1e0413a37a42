#!/usr/bin/env bash
# Screenshots of the main window On-Line with the simulated sensor, Italian and English, for the
# README: docs/main-it.png and docs/main-en.png. Usage: scripts/screenshots.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
app=$build/src/app/vextor-config
sim=$build/tools/sensor-sim/vextor-sensor-sim
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$app" "$work/vextor-config"
link=$work/sensor
"$sim" --link "$link" --seed 7 >/dev/null &
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
for lang in it en; do
    printf '[Vextor]\r\nLang=%s\r\nPortComm=COM1\r\n[Ports]\r\nCOM1=%s\r\n' \
        "$([ $lang = en ] && echo 1 || echo 0)" "$link" >"$work/vextor-config.INI"
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        "$1" & pid=$!
        sleep 9
        import -window root "$2"
        kill $pid; wait $pid 2>/dev/null || true' _ "$work/vextor-config" "$PWD/docs/main-$lang.png"
    echo "docs/main-$lang.png"
done
# The keypad and the keyboard over the main window, rendered offscreen: docs/keypad.png and
# docs/keyboard.png.
"$build/tools/keyboard-shots/vextor-keyboard-shots" docs
echo "docs/keypad.png docs/keyboard.png"
# The help window, one page in each language: docs/help-it.png and docs/help-en.png.
VEXTOR_HELP_SCREENSHOTS=$PWD/docs QT_QPA_PLATFORM=offscreen \
    "$build/tests/ui/test_ui_main" --gtest_filter='HelpScreenshots.*' >/dev/null
echo "docs/help-it.png docs/help-en.png"
# The acquisition window's right-click menu after half a minute of recording, Italian:
# docs/chart-menu.png (xdotool drives the pointer).
if command -v xdotool >/dev/null; then
    printf '[Vextor]\r\nLang=0\r\nPortComm=COM1\r\n[Ports]\r\nCOM1=%s\r\n' "$link" >"$work/vextor-config.INI"
    XDG_DATA_HOME=$work/data xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        "$1" & pid=$!
        sleep 6
        xdotool mousemove 551 720 click 1 # Grafico
        sleep 2
        xdotool mousemove 60 731 click 1 # Start ADQ
        sleep 25
        xdotool mousemove 168 731 click 1 # Stop ADQ
        sleep 2
        xdotool mousemove 500 250 click 3 # right-click on the top chart
        sleep 1.5
        import -window root "$2"
        kill $pid; wait $pid 2>/dev/null || true' _ "$work/vextor-config" "$PWD/docs/chart-menu.png"
    echo "docs/chart-menu.png"
else
    echo "xdotool not installed: docs/chart-menu.png not taken"
fi
# The recordings window with recordings of every state, Italian and English, under Xvfb with a
# window manager for its frame: docs/recordings-it.png and docs/recordings-en.png.
if command -v openbox >/dev/null; then
    for lang in it en; do
        xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
            openbox >/dev/null 2>&1 & wm=$!
            sleep 1
            QT_QPA_PLATFORM=xcb "$1" "$2" "$3" >/dev/null
            kill $wm' _ "$build/tools/recordings-shot/vextor-recordings-shot" \
            "$PWD/docs/recordings-$lang.png" "$lang"
        echo "docs/recordings-$lang.png"
    done
else
    echo "openbox not installed: docs/recordings-*.png not taken"
fi
# On desktops with a window manager's frame (openbox): the chart window on a 1024 x 768 screen
# after ten seconds of recording, docs/chart-1024-frame.png, and the main window on a
# 1920 x 1080 screen at the desktop scale 1.5, docs/main-1920-scale1.5.png. The buttons are
# clicked where the program reports them (log category vextor.screen at debug level).
if command -v openbox >/dev/null && command -v xdotool >/dev/null; then
    printf '[Vextor]\r\nLang=0\r\nPortComm=COM1\r\n[Ports]\r\nCOM1=%s\r\n' "$link" >"$work/vextor-config.INI"
    desktop_shot() { # screen, scale, picture, charts (1: open "Grafico" and record)
        XDG_DATA_HOME=$work/data-$4 QT_SCALE_FACTOR=$2 xvfb-run -a -s "-screen 0 $1x24" bash -c '
            place() { grep -a "control \"$1\" of $2 at " "$3" | tail -n 1 | sed "s/.* at //; s/,/ /"; }
            openbox --sm-disable >/dev/null 2>&1 & wm=$!
            sleep 1
            QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="vextor.screen.debug=true" "$1" >"$3" 2>&1 & pid=$!
            sleep 7
            if [ "$4" = 1 ]; then
                xdotool mousemove $(place Grafico MainForm "$3") click 1
                sleep 2
                xdotool mousemove $(place "Start ADQ" GraficoForm "$3") click 1
                sleep 10.5
            fi
            xdotool mousemove 0 0
            import -window root "$2"
            kill $pid; wait $pid 2>/dev/null; kill $wm' _ "$work/vextor-config" "$PWD/docs/$3" "$work/shot.log" "$4"
        echo "docs/$3"
    }
    desktop_shot 1024x768 1 chart-1024-frame.png 1
    desktop_shot 1920x1080 1.5 main-1920-scale1.5.png 0
else
    echo "openbox or xdotool not installed: docs/chart-1024-frame.png and docs/main-1920-scale1.5.png not taken"
fi
