#!/bin/sh
# trapezar-cli at any size of the costing base: the demo bases with no saved menus, a year
# of them (1.1 million rows) and ten years (11 million rows), one command a process as a
# schedule runs it. The first run of each base reads its pages whole and stamps it at its
# clean end; the runs timed after it are what every scheduled command costs. Beside it the
# floor: the sqlite3 shell answering the same question from the same file.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${TRAPEZAR_BIN:-$here/build/bin}
rounds=${ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work"
mkdir -p "$XDG_CONFIG_HOME/Трапезар"

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

. "$here/bench/bench_bases.sh"

ms_of() { # runs "$@" once, prints its milliseconds
    t0=$(now)
    "$@" >/dev/null 2>&1 || true
    t1=$(now)
    echo $(( (t1 - t0) / 1000000 ))
}

timed() { # the median of $rounds runs of "$@"
    times=""
    i=0
    while [ $i -lt "$rounds" ]; do
        times="$times $(ms_of "$@")"
        i=$((i + 1))
    done
    echo $times | tr ' ' '\n' | median
}

printf '| %-40s | %9s | %9s | %6s | %9s |\n' "trapezar-cli, a command a process" "ours" "floor" "ratio" "growth"
empty=0
emptyMenus=0
for rows in 0 1100000 11000000; do
    bases="$work/b$rows"
    make_bases "$bases" "$rows"
    db="$bases/DB/db101.sqlite"
    first=$(ms_of "$bin/trapezar-cli" --dir "$bases" balances --point 1)
    # The store's balances: start-up and a read that does not grow with the saved menus.
    ours=$(timed "$bin/trapezar-cli" --dir "$bases" balances --point 1)
    floor=$(timed sqlite3 "$db" "SELECT KodProd, sum(Qty), sum(Value) FROM Склад WHERE Store = 1 GROUP BY KodProd")
    [ "$rows" -eq 0 ] && empty=$ours
    ratio=$(awk -v a="$ours" -v b="$floor" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
    printf '| %-40s | %6s ms | %6s ms | %6s | %+6s ms |\n' "balances, $rows saved-menu rows" "$ours" "$floor" "$ratio" "$((ours - empty))"
    printf '|   %-38s | %6s ms |\n' "its first run (pages read whole)" "$first"
    # The saved menus of one day: what a schedule asks before the day's documents.
    ours=$(timed "$bin/trapezar-cli" --dir "$bases" menus --from 15.01.2014)
    floor=$(timed sqlite3 "$db" "SELECT Date, ID_Real, NameMenu, count(*), sum(Price) FROM Menu WHERE Date = '15.01.2014' GROUP BY Date, ID_Real, NameMenu")
    [ "$rows" -eq 0 ] && emptyMenus=$ours
    ratio=$(awk -v a="$ours" -v b="$floor" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
    printf '| %-40s | %6s ms | %6s ms | %6s | %+6s ms |\n' "menus of a day, $rows saved-menu rows" "$ours" "$floor" "$ratio" "$((ours - emptyMenus))"
    rm -rf "$bases"
done
