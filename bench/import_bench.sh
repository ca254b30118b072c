#!/bin/sh
# Imports the three demo Jet files ROUNDS times and, in the same run, lets mdb-export
# write the same tables to CSV: the plain reader over the same library, the floor for
# an importer. Prints rows per second of both and their ratio.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
importer=${IMPORTER:-$here/build/bin/trapezar-import}
data=$here/tests/fixtures/jet
rounds=${ROUNDS:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

files="db101.mdb db011.MDB bl_base.mdb"
rows=0
for f in $files; do
    for t in $(mdb-tables -1 "$data/$f"); do
        n=$(mdb-export -H "$data/$f" "$t" | wc -l)
        rows=$((rows + n))
    done
done

now() { date +%s%N; }

start=$(now)
i=0
while [ $i -lt "$rounds" ]; do
    for f in $files; do
        "$importer" "$data/$f" "$work/${f%.*}.sqlite" --force >/dev/null
    done
    i=$((i + 1))
done
ours=$(( $(now) - start ))

start=$(now)
i=0
while [ $i -lt "$rounds" ]; do
    for f in $files; do
        for t in $(mdb-tables -1 "$data/$f"); do
            mdb-export -T '%Y-%m-%d %H:%M:%S' "$data/$f" "$t" >"$work/$t.csv"
        done
    done
    i=$((i + 1))
done
floor=$(( $(now) - start ))

awk -v rows="$rows" -v rounds="$rounds" -v ours="$ours" -v floor="$floor" 'BEGIN {
    total = rows * rounds
    printf "rows per round: %d, rounds: %d\n", rows, rounds
    printf "trapezar-import: %.3f s, %.0f rows/s\n", ours / 1e9, total / (ours / 1e9)
    printf "mdb-export:      %.3f s, %.0f rows/s\n", floor / 1e9, total / (floor / 1e9)
    printf "ratio (import / export): %.2f (goal: at most 1.50)\n", ours / floor
}'
