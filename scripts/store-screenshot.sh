#!/bin/sh
# Puts a month of receipts and issues into the demo bases' store (once) and takes pictures of
# the store window (F8) and of the preferences (F6): docs/store-window.png. Needs xvfb, xauth,
# matchbox-window-manager, xdotool, imagemagick and sqlite3. Run from the project folder after
# `make demo`.
set -eu
. "$(dirname "$0")/screenshot-session.sh"
db="$bases/DB/db101.sqlite"
if [ "$(sqlite3 "$db" "SELECT count(*) FROM \"Склад\" WHERE \"Doc\" LIKE '% демо'")" = "0" ]; then
    point=$(sqlite3 "$db" 'SELECT "ID" FROM dt103 ORDER BY "ID" LIMIT 1')
    today=$(date +%Y-%m-%d)
    first=$(date +%Y-%m-01)
    sqlite3 "$bases/DB/db011.sqlite" 'SELECT "Код" FROM dt010 ORDER BY "Код" LIMIT 12' | while read -r code; do
        sqlite3 "$db" "INSERT INTO \"Склад\" (\"Date\", \"Store\", \"Doc\", \"Kind\", \"Number\", \"KodProd\", \"Qty\", \"Value\", \"Note\", \"Who\", \"At\")
            VALUES ('$first', $point, 'Приход 1 демо', 'Приход', '1', $code, 40, 40 * (30 + $code), '', 'демо', '$first'),
                   ('$today', $point, 'Расход 2 демо', 'Расход', '2', $code, -(3 + $code % 5), NULL, '', 'демо', '$today')"
    done
fi
session F8 'sleep 1; import -window root /tmp/trapezar-store.png'
convert /tmp/trapezar-store.png -crop 900x620+0+0 docs/store-window.png
echo docs/store-window.png
