# Sourced by the start-up and command-line benchmarks: the demo bases with saved-menu rows.
# $here and $bin are the caller's.

make_bases() { # $1: folder, $2: saved-menu rows
    "$bin/trapezar-mkdemo" "$here/data/demo/contents.json" "$1" --code-offset 100 >/dev/null 2>&1
    if [ "$2" -gt 0 ]; then
        sqlite3 "$1/DB/db101.sqlite" "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;
            INSERT INTO Menu (KodProd, Out, NameBl, Kol, Price, Brutto, Netto, SN, FN, BaseName, Date, ID_Real, NameMenu, Code_Dish)
            WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $2 - 1)
            SELECT 1 + i % 1000, 250, 'Блюдо ' || (i / 30 % 20), 0, 1.5, 0.12, 0.1, 'Прод.', 'Продукт', 'Сборник',
                   strftime('%d.%m.%Y', '2014-01-01', '+' || (i / 9000 % 3650) || ' days'), 1 + i / 1800 % 5, 'Меню ' || (1 + i / 600 % 3), ''
            FROM n; COMMIT;" >/dev/null
    fi
}
