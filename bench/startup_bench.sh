#!/bin/sh
# Start-up to the shown main window, in a process of its own on an X server of the
# benchmark's own, on the demo bases with no saved menus, a year of them (1.1 million rows)
# and ten years (11 million rows, 1.8 GB): the time from the program's start until its main
# window is mapped, the median of ROUNDS starts, and the growth over the empty base.
# (Each base is started once untimed first: that start builds the indexes a new base lacks.)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${TRAPEZAR_BIN:-$here/build/bin}
rounds=${ROUNDS:-5}
work=$(mktemp -d)
display=:$((70 + $$ % 20))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT INT TERM
export DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work"
mkdir -p "$XDG_CONFIG_HOME/Трапезар"
printf '[User]\nNames_Asked=True\n' > "$XDG_CONFIG_HOME/Трапезар/settings.ini"
sleep 1

now() { date +%s%N; }

. "$here/bench/bench_bases.sh"

# One start: milliseconds until the main window is mapped; the program is then ended.
start_once() {
    t0=$(now)
    "$bin/trapezar" "/DIR:$1" >/dev/null 2>&1 &
    pid=$!
    while ! xdotool search --onlyvisible --name '^Ведорис$' >/dev/null 2>&1; do
        kill -0 $pid 2>/dev/null || { echo "the program ended before its window showed" >&2; return 1; }
        sleep 0.005
    done
    t1=$(now)
    kill $pid 2>/dev/null; sleep 0.3; kill -9 $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    echo $(( (t1 - t0) / 1000000 ))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

printf '| %-44s | %9s | %9s |\n' "start-up to the main window" "ours" "growth"
empty=0
for rows in 0 1100000 11000000; do
    bases="$work/b$rows"
    make_bases "$bases" "$rows"
    start_once "$bases" >/dev/null # builds the indexes a new base lacks
    times=""
    i=0
    while [ $i -lt "$rounds" ]; do
        times="$times $(start_once "$bases")"
        i=$((i + 1))
    done
    ms=$(echo $times | tr ' ' '\n' | median)
    [ "$rows" -eq 0 ] && empty=$ms
    printf '| %-44s | %6s ms | %+6s ms |\n' "$rows saved-menu rows" "$ms" "$((ms - empty))"
    rm -rf "$bases"
done
