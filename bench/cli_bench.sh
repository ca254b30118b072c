#!/bin/sh
# trapezar-cli at any size of the costing base, every command, one command a process as a
# schedule runs it: the demo bases with no saved menus, a year of them (1.1 million rows,
# with a year of the store's ledger, 365 thousand rows, and 100 thousand earlier costings of
# the dish costed) and ten years (11 million rows, 3.65 million ledger rows, a million
# earlier costings). The first run of each base reads its pages whole and stamps it at its
# clean end; the runs timed after it are what every scheduled command costs. Beside each
# the floor: the sqlite3 shell answering the same question from the same file (a document
# made by LibreOffice has none: its growth is the figure), and the growth over the demo.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${TRAPEZAR_BIN:-$here/build/bin}
rounds=${ROUNDS:-5}
docRounds=${DOC_ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work"
mkdir -p "$XDG_CONFIG_HOME/Трапезар"

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

. "$here/bench/bench_bases.sh"

ms_of() { # runs "$@" once, prints its milliseconds; a run that fails is marked for its row
    t0=$(now)
    "$@" >/dev/null 2>"$work/said" || { echo "$*: $(head -c 300 "$work/said")" >> "$work/failed"; }
    t1=$(now)
    echo $(( (t1 - t0) / 1000000 ))
}

timed_n() { # the median of $1 runs of the rest
    n=$1
    shift
    times=""
    i=0
    while [ $i -lt "$n" ]; do
        times="$times $(ms_of "$@")"
        i=$((i + 1))
    done
    echo $times | tr ' ' '\n' | median
}
timed() { timed_n "$rounds" "$@"; }

# A row: what, ours, floor (or -), and the growth over the demo's figure kept under key. A row
# whose runs failed says so, with the first failure, instead of a figure.
report() {
    if [ -s "$work/failed" ]; then
        printf '| %-44s | FAILED: %s\n' "$1" "$(head -n 1 "$work/failed" | cut -c1-160)"
        : > "$work/failed"
        return
    fi
    key=$(echo "$4" | tr -c 'a-z0-9\n' '_')
    if [ "$5" -eq 0 ]; then eval "base_$key=$2"; fi
    eval "was=\${base_$key:-$2}"
    if [ "$3" = "-" ]; then
        printf '| %-44s | %6s ms | %9s | %6s | %+6s ms |\n' "$1" "$2" "-" "-" "$(($2 - was))"
    else
        ratio=$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
        printf '| %-44s | %6s ms | %6s ms | %6s | %+6s ms |\n' "$1" "$2" "$3" "$ratio" "$(($2 - was))"
    fi
}

# The store's ledger of years days for a thousand products (a receipt, then an issue, day by
# day), on an opening receipt large enough for every posting below; the demo's day copied to
# the days the postings take, with its portions.
fill_store() { # $1: costing base file, $2: years
    sqlite3 "$1" "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF; BEGIN;
        UPDATE Menu SET \"Порции\" = 120 WHERE Date = '15.01.2024';
        UPDATE Menu SET NameMenu = 'Обед' WHERE Date = '15.01.2024' AND NameMenu = 'Основное меню';
        UPDATE \"Пищевая_Ценность_Меню\" SET NameMenu = 'Обед' WHERE Date = '15.01.2024' AND NameMenu = 'Основное меню';
        INSERT INTO Menu (KodProd, Out, NameBl, Kol, Price, Brutto, Netto, SN, FN, BaseName, Date, ID_Real, NameMenu, Code_Dish, \"Порции\")
            WITH RECURSIVE d(i) AS (SELECT 16 UNION ALL SELECT i + 1 FROM d WHERE i < 28)
            SELECT KodProd, Out, NameBl, Kol, Price, Brutto, Netto, SN, FN, BaseName, printf('%02d.01.2024', d.i), ID_Real, NameMenu, Code_Dish, \"Порции\"
            FROM Menu, d WHERE Date = '15.01.2024';
        INSERT INTO \"Склад\" (Date, Store, Doc, Kind, Number, KodProd, Qty, Value, Note, Who, At)
            WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1000)
            SELECT '2013-12-31', 1, 'Остатки', 'Приход', '1', i, 1000000, 10000000, '', 'бенчмарк', '2013-12-31T00:00:00' FROM k;
        INSERT INTO \"Склад\" (Date, Store, Doc, Kind, Number, KodProd, Qty, Value, Note, Who, At)
            WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 365 * $2 * 1000 - 1)
            SELECT date('2014-01-01', '+' || (i / 1000) || ' days'), 1, 'Док ' || (i / 1000), CASE WHEN i / 1000 % 2 THEN 'Расход' ELSE 'Приход' END,
                   '', 1 + i % 1000, CASE WHEN i / 1000 % 2 THEN -8 ELSE 10 END, CASE WHEN i / 1000 % 2 THEN NULL ELSE 100 END, '', 'бенчмарк',
                   '2014-01-01T00:00:00'
            FROM n WHERE $2 > 0;
        COMMIT;" >/dev/null
}

# count earlier costings of the dish, copied from the one costing the program made.
fill_register() { # $1: costing base file, $2: count
    sqlite3 "$1" "PRAGMA synchronous = OFF; BEGIN;
        INSERT INTO \"Реестр_Калькуляций\" (\"Код_Карты\", \"Дата\", \"Имя_Карты\", \"Код_Калькуляции\", \"Ключ_Имени\")
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
            SELECT r.\"Код_Карты\", r.\"Дата\", r.\"Имя_Карты\", r.\"Код_Калькуляции\" + n.i, r.\"Ключ_Имени\"
            FROM n, (SELECT * FROM \"Реестр_Калькуляций\" ORDER BY \"Код\" LIMIT 1) r WHERE $2 > 0;
        COMMIT;" >/dev/null
}

# After a floor has written a base, one untimed run of ours: another program's write makes the
# next start read that base whole, as it should; the figures are of the runs after it.
settle() { "$bin/trapezar-cli" --dir "$bases" balances --point 1 >/dev/null 2>&1 || true; }

printf '| %-44s | %9s | %9s | %6s | %9s |\n' "trapezar-cli, a command a process" "ours" "floor" "ratio" "growth"
printf '|%s|%s|%s|%s|%s|\n' "----------------------------------------------" "-----------" "-----------" "--------" "-----------"

for rows in ${SIZES:-0 1100000 11000000}; do
    case $rows in 0) years=0; earlier=0 ;; 1100000) years=1; earlier=100000 ;; *) years=10; earlier=1000000 ;; esac
    bases="$work/b$rows"
    make_bases "$bases" "$rows"
    db="$bases/DB/db101.sqlite"
    recipes="$bases/DB/bl_base.sqlite"
    products="$bases/DB/db011.sqlite"
    fill_store "$db" "$years"
    "$bin/trapezar-cli" --dir "$bases" cost --dish Борщ --base "Сборник рецептур блюд" --point 1 --date 15.01.2024 >/dev/null 2>&1
    fill_register "$db" "$earlier"
    size="$rows saved-menu rows"
    first=$(ms_of "$bin/trapezar-cli" --dir "$bases" balances --point 1)

    # The store's balances: start-up and a read that does not grow with the saved menus.
    ours=$(timed "$bin/trapezar-cli" --dir "$bases" balances --point 1)
    floor=$(timed sqlite3 "$db" "SELECT KodProd, sum(Qty), sum(Value) FROM Склад WHERE Store = 1 GROUP BY KodProd")
    report "balances, $size" "$ours" "$floor" balances "$rows"
    printf '|   %-42s | %6s ms |\n' "its first run (pages read whole)" "$first"

    # The saved menus of one day: what a schedule asks before the day's documents.
    ours=$(timed "$bin/trapezar-cli" --dir "$bases" menus --from 15.01.2024)
    floor=$(timed sqlite3 "$db" "SELECT Date, ID_Real, NameMenu, count(*), sum(Price) FROM Menu WHERE Date = '15.01.2024' GROUP BY Date, ID_Real, NameMenu")
    report "menus of a day, $size" "$ours" "$floor" menus "$rows"

    # A costing registered beside its earlier ones; the floor reads the dish's lines and
    # numbers a register row as ours does.
    ours=$(timed "$bin/trapezar-cli" --dir "$bases" cost --dish Борщ --base "Сборник рецептур блюд" --point 1 --date 15.01.2024)
    floor=$(timed sqlite3 "$db" "ATTACH '$recipes' AS r; ATTACH '$products' AS p;
        SELECT l2, l14, l17 FROM r.bl_001 WHERE l1 = (SELECT l1 FROM r.bl_001 WHERE rowid = 1);
        SELECT \"KodProd\", \"Price\" FROM dt101 WHERE \"KodProd\" IN (SELECT \"Код\" FROM p.dt010 LIMIT 30);
        BEGIN IMMEDIATE;
        INSERT INTO \"Реестр_Калькуляций\" (\"Код_Карты\", \"Дата\", \"Имя_Карты\", \"Код_Калькуляции\", \"Ключ_Имени\")
            SELECT \"Код_Карты\", datetime('now'), \"Имя_Карты\", (SELECT max(\"Код_Калькуляции\") FROM \"Реестр_Калькуляций\" WHERE \"Ключ_Имени\" = 'борщ') + 1, \"Ключ_Имени\"
            FROM \"Реестр_Калькуляций\" WHERE \"Ключ_Имени\" = 'борщ' LIMIT 1;
        COMMIT;")
    settle
    report "cost a dish, $earlier earlier costings" "$ours" "$floor" cost "$rows"

    # The day's requisition as a table, and posted to the store (a day of its own each run).
    ours=$(timed "$bin/trapezar-cli" --dir "$bases" requisition --date 15.01.2024 --point 1 --csv "$work/req.csv")
    floor=$(timed sqlite3 "$db" "SELECT KodProd, sum(Netto * \"Порции\") FROM Menu WHERE Date = '15.01.2024' AND ID_Real = 1 GROUP BY KodProd")
    report "requisition to CSV, $size" "$ours" "$floor" requisition "$rows"
    times=""
    day=16
    while [ $day -lt $((16 + rounds)) ]; do
        times="$times $(ms_of "$bin/trapezar-cli" --dir "$bases" requisition --date "$day.01.2024" --point 1 --post)"
        day=$((day + 1))
    done
    ours=$(echo $times | tr ' ' '\n' | median)
    times=""
    while [ $day -lt $((16 + 2 * rounds)) ]; do
        times="$times $(ms_of sqlite3 "$db" "BEGIN IMMEDIATE;
            INSERT INTO \"Склад\" (Date, Store, Doc, Kind, Number, KodProd, Qty, Value, Note, Who, At)
                SELECT '2024-01-$day', 1, 'Пол $day', 'Расход', '$day', KodProd, -sum(Netto * \"Порции\" / 1000), NULL, '', 'floor', datetime('now')
                FROM Menu WHERE Date = '$day.01.2024' AND ID_Real = 1 GROUP BY KodProd;
            SELECT KodProd, sum(Qty) FROM \"Склад\" WHERE Store = 1 AND KodProd IN (SELECT KodProd FROM Menu WHERE Date = '$day.01.2024') AND Date >= '2024-01-01' GROUP BY KodProd;
            COMMIT;")"
        day=$((day + 1))
    done
    floor=$(echo $times | tr ' ' '\n' | median)
    settle
    report "requisition posted, $years years of ledger" "$ours" "$floor" posted "$rows"

    # The school's daily file, and the documents LibreOffice makes.
    mkdir -p "$work/food"
    ours=$(timed_n "$docRounds" "$bin/trapezar-cli" --dir "$bases" --yes school --date 15.01.2024 --point 1 --out "$work/food")
    report "school file, $size" "$ours" - school "$rows"
    for doc in cards op1 listing; do
        ours=$(timed_n "$docRounds" "$bin/trapezar-cli" --dir "$bases" "$doc" --date 15.01.2024 --point 1 --pdf "$work/$doc.pdf")
        report "$doc to PDF, $size" "$ours" - "$doc" "$rows"
    done

    # Imports into the bases at this size.
    printf 'Код;Белки\n1;7,5\n2;3,25\n' > "$work/compositions.csv"
    ours=$(timed "$bin/trapezar-cli" --dir "$bases" import-compositions "$work/compositions.csv")
    floor=$(timed sqlite3 "$products" "UPDATE \"Состав_Продуктов\" SET \"Белки\" = 7.5 WHERE \"Код\" = 1; UPDATE \"Состав_Продуктов\" SET \"Белки\" = 3.25 WHERE \"Код\" = 2;")
    settle
    report "import-compositions, $size" "$ours" "$floor" compositions "$rows"
    printf 'База;Блюдо;Номер рецептуры;Выход;Код продукта;Продукт;Брутто, г;Нетто, г;Обработка;Полуфабрикат из базы\n' > "$work/recipes.csv"
    sqlite3 -separator ';' "$products" "SELECT 'Бенчмарк', 'Блюдо бенчмарка', '901', '150', \"Код\", \"Имя2\", '120', '100', '', '' FROM dt010 ORDER BY \"Код\" LIMIT 1" >> "$work/recipes.csv"
    ours=$(timed "$bin/trapezar-cli" --dir "$bases" --yes import-recipes "$work/recipes.csv")
    report "import-recipes, one dish replaced, $size" "$ours" - recipes "$rows"
    rm -rf "$bases"
done
