#!/bin/sh
# The first page of the demo menu's requisition in form 0504202 as a picture:
# docs/requisition-0504202.png. Gives the demo's saved day (15.01.2024) 30 portions of every
# dish in a copy of the demo bases. Needs LibreOffice, sqlite3 and pdftoppm (poppler-utils).
# Run from the project folder after `make demo`.
set -eu
bases="${XDG_DATA_HOME:-$HOME/.local/share}/Трапезар/TP_Bases"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$bases" "$copy/TP_Bases"
sqlite3 "$copy/TP_Bases/DB/db101.sqlite" "UPDATE Menu SET \"Порции\" = 30 WHERE Date = '15.01.2024' AND NameMenu = 'Основное меню'"
build/bin/trapezar-cli --dir "$copy/TP_Bases" requisition --date 15.01.2024 --point 1 --variant 1 --form 0504202 --pdf "$copy/req.pdf" >/dev/null
pdftoppm -r 70 -png -f 1 -l 1 "$copy/req.pdf" "$copy/page"
cp "$copy"/page-1.png docs/requisition-0504202.png
echo docs/requisition-0504202.png
