/*
 * Holds the table that maps each command name to its usage, help text, accepted options, number of
 * file arguments and handler, plus two ways of reading it. Find resolves a typed name to its row,
 * whose run member then takes the parsed Args; Synopses folds neighbouring rows with identical
 * usage and summary into one help line. Both go through Commands(), so the table's order and exact
 * wording shape the help as well as the lookup. The table is constant and lives until the program
 * exits, which is what makes the pointers from Find usable.
 */
#include "commands.h"

namespace cli {

namespace {
// Shared by the cards, op1 and listing rows. All six take a value, print included, since it names
// a printer. The requisition row spells out its own list because it also accepts csv and form.
const QStringList DocumentOptions{"date", "point", "variant", "pdf", "xlsx", "print"};
// The three document rows must carry this same usage and the same summary: Synopses compares the
// texts, so rewording one row alone would split their common help line.
const QString DocumentUsage = QStringLiteral("--date ДАТА --point ТОЧКА [--variant ВАРИАНТ] --pdf ФАЙЛ | --xlsx ФАЙЛ | --print ПРИНТЕР");
const QString DocumentSummary = QStringLiteral("калькуляционные карточки (в форме из настроек), карточки ОП-1 или меню");
} // namespace

// Each row gives name, usage, summary, options with a value, flags, file count and handler, in the
// order of the Command fields. Option names stand without the leading dashes that usage shows. The
// usage text is free text and is not derived from the lists, so a new option has to be added to
// both.
const QList<Command>& Commands()
{
    // Built on the first call and then kept, so it relies on the constants above being constructed
    // by then: do not call it from another file's static initialiser. A name's kind belongs to its
    // row: pdf takes a file name for cards but is a bare flag for order. No row lists yes, which
    // has its own field in Args.
    static const QList<Command> table{
        {"menus", "--from ДАТА [--to ДАТА] [--point ТОЧКА] [--json]",
         "сохранённые меню: дата, точка реализации, вариант, число блюд, итого", {"from", "to", "point"}, {"json"}, 0, Menus},
        {"cost", "--dish НАЗВАНИЕ | --code НОМЕР --base БАЗА --point ТОЧКА [--date ДАТА] [--output ГРАММЫ] [--json] [--dry-run]",
         "калькуляция блюда, как при добавлении в меню; записывается в реестр\n"
         "калькуляций, кроме --dry-run (реестр не меняется)",
         {"dish", "code", "base", "point", "date", "output"}, {"json", "dry-run"}, 0, Cost},
        {"school", "--date ДАТА --point ТОЧКА --out ПАПКА [--publish] | --check [--group ГРУППА]",
         "файл ГГГГ-ММ-ДД-sm.xlsx меню дня для сайта школы из сохранённого меню;\n"
         "с --publish он ещё и отправляется на сайт (папка, https:// или sftp:// из\n"
         "настроек) и проверяется чтением оттуда; --check проверяет меню дня по\n"
         "нормам питания с теми же цифрами (группа — цикла, поданного в этот день,\n"
         "иначе --group)",
         {"date", "point", "out", "group"}, {"publish", "check"}, 0, School},
        {"cards", DocumentUsage, DocumentSummary, DocumentOptions, {}, 0, Document},
        {"op1", DocumentUsage, DocumentSummary, DocumentOptions, {}, 0, Document},
        {"listing", DocumentUsage, DocumentSummary, DocumentOptions, {}, 0, Document},
        {"requisition", "--date ДАТА --point ТОЧКА [--variant ВАРИАНТ] [--form 0504202|store] --pdf ФАЙЛ | --xlsx ФАЙЛ | --print ПРИНТЕР | --csv ФАЙЛ [--post]",
         "меню-требование по порциям сохранённого меню; --post списывает его со склада",
         {"date", "point", "variant", "pdf", "xlsx", "print", "csv", "form"}, {"post"}, 0, Document},
        {"balances", "[--date ДАТА] --point ТОЧКА [--json | --batches]",
         "остатки склада на дату: продукт, код, единица, количество, стоимость; --batches —\n"
         "по партиям (партия, годен до); о партиях с истёкшим сроком или истекающим в\n"
         "ближайшие дни (настройка Calc/StoreExpiryDays) предупреждает всегда",
         {"date", "point"}, {"json", "batches"}, 0, Balances},
        {"cycle",
         "--name НАЗВАНИЕ --point ТОЧКА [--import ФАЙЛ --group ГРУППА [--season СЕЗОН] [--length ДНЕЙ] [--suffix СУФФИКС]] "
         "[--lay --from ДАТА --to ДАТА [--first ДЕНЬ] [--holidays ДАТЫ]] [--serve ДЕНЬ --date ДАТА] [--check [--report ФАЙЛ]] [--make [--day ДЕНЬ]] [--date ДАТА] [--tm ПАПКА] [--kp ПАПКА --year ГОД]",
         "типовое меню школы: дни и блюда из таблицы, раскладка по учебным дням без\n"
         "выходных и каникул (--serve: дате подаётся другой день цикла, 0 — никакой),\n"
         "проверка по нормам питания на --date (с --report — в\n"
         "таблицу или PDF: итог и лист на день), меню дня --date\n"
         "из цикла (--make; с --yes заменяет сохранённое), файлы tmГГГГ-sm.xlsx и\n"
         "kpГГГГ.xlsx для сайта школы",
         {"name", "point", "import", "group", "season", "length", "suffix", "from", "to", "first", "holidays", "serve", "date", "day", "report", "tm", "kp", "year"},
         {"lay", "check", "make"}, 0, Cycle},
        {"transfer", "--from ТОЧКА --to ТОЧКА --date ДАТА --lines КОД=КОЛИЧЕСТВО;… [--number НОМЕР] [--paper ФАЙЛ] | --undo КЛЮЧ",
         "перемещение продуктов со склада одной точки на склад другой одним документом:\n"
         "на получателя — по оценке склада отправителя (ФИФО или средняя); --undo\n"
         "отменяет перемещение целиком на обоих складах; --paper — накладная ТОРГ-13",
         {"from", "to", "date", "lines", "number", "paper", "undo"}, {}, 0, Transfer},
        {"month", "--point ТОЧКА [--close МЕСЯЦ | --reopen МЕСЯЦ]",
         "закрытые месяцы склада точки: --close закрывает месяц (ММ.ГГГГ) после сдачи\n"
         "ведомости 0504038 — проводки с датой в нём не выполняются; --reopen открывает\n"
         "его (на сервере — только администратор базы)",
         {"point", "close", "reopen"}, {}, 0, Month},
        {"founder", "--point ТОЧКА --from ДАТА --to ДАТА [--out ФАЙЛ] | --budget ГРУППА=СУММА;…",
         "отчёт учредителю по проведённым требованиям периода: граммы групп продуктов\n"
         "на едока в день против среднесуточного набора норм по возрастным группам,\n"
         "стоимость дня едока по группам против меню и бюджета; --out — в таблицу\n"
         "или PDF; --budget задаёт бюджет дня одного едока группы",
         {"point", "from", "to", "out", "budget"}, {}, 0, Founder},
        {"norms", "[--import ФАЙЛ | --remove ДАТА]",
         "нормы питания в базе (действуют с, до, название, группы); --import загружает\n"
         "новые из таблицы, --remove удаляет нормы, действующие с даты",
         {"import", "remove"}, {}, 0, Norms},
        {"count", "--point ТОЧКА --date ДАТА --list ФАЙЛ | --counted ФАЙЛ [--statement ФАЙЛ] [--number НОМЕР] [--commission ФИО;ФИО…] [--form 0504087|ИНВ-3]",
         "инвентаризация: --list — опись склада на дату (по учёту, с пустым столбцом\n"
         "фактического наличия; ИНВ-3 или 0504087), --counted — заполненная опись:\n"
         "разница проводится, излишки и недостачи — по оценке склада; --statement —\n"
         "сличительная ведомость (ИНВ-19 или 0504092)",
         {"point", "date", "list", "counted", "statement", "number", "commission", "form"}, {}, 0, Count},
        {"writeoff", "--point ТОЧКА --date ДАТА --lines КОД=КОЛИЧЕСТВО:ПРИЧИНА;… [--number НОМЕР] [--commission ФИО;ФИО…] [--decision ТЕКСТ] [--act ФАЙЛ] [--form 0504230|ТОРГ-16]",
         "акт о списании: продукты со склада, у каждого своя причина (порча, истёк срок\n"
         "годности, суточная проба, бой…), по оценке склада; --act — акт (0504230 или\n"
         "ТОРГ-16) таблицей или PDF",
         {"point", "date", "lines", "number", "commission", "decision", "act", "form"}, {}, 0, WriteOff},
        {"order", "--point ТОЧКА --from ДАТА --to ДАТА [--out ПАПКА [--pdf]] [--send] | --supplier КОД --terms КОД=УПАКОВКА[/ДНЕЙ];…",
         "заказы поставщикам на сохранённые меню периода: нужное по порциям за вычетом\n"
         "остатка склада, по поставщику продукта и дню поставки (продукт, который\n"
         "хранится несколько дней, — на эти дни), целыми упаковками; --out — таблица\n"
         "(или PDF) на каждый заказ, --send — заказ становится ожидаемым приходом;\n"
         "--terms задаёт упаковку и срок хранения продуктов поставщика",
         {"point", "from", "to", "out", "supplier", "terms"}, {"pdf", "send"}, 0, Order},
        {"invoice", "ФАЙЛ [--point ТОЧКА] [--supplier КОД] [--match СТРОКА=КОД;…] [--batch СТРОКА=ПАРТИЯ/ГОДЕН_ДО[/ВСД];…] [--dry-run]",
         "УПД поставщика (XML ФНС, формат 5.01 или 5.03) в поставку и приход на склад:\n"
         "поставщик — по ИНН и КПП, продукт строки — по сопоставлению, сделанному раньше,\n"
         "или по наименованию; --match сопоставляет строку с продуктом и запоминает это,\n"
         "--supplier записывает поставщику ИНН документа; --batch — партия строки, срок\n"
         "годности и номер ВСД; повреждённый файл не принимается",
         {"point", "supplier", "match", "batch"}, {"dry-run"}, 1, Invoice},
        {"import-compositions", "ФАЙЛ", "состав продуктов из таблицы (CSV, xlsx, ods)", {}, {}, 1, ImportCompositions},
        {"import-recipes", "ФАЙЛ", "рецептуры из таблицы (CSV, xlsx, ods); уже имеющиеся блюда заменяются только с --yes", {}, {}, 1,
         ImportRecipes},
    };
    // Returned by reference, not by value: Find hands out addresses of these rows, and they would
    // dangle if each call made a temporary copy.
    return table;
}

// Compares the whole name with case respected, so "Menus" does not find menus. The caller must
// test for null before using the row.
const Command* Find(const QString& name)
{
    // The loop variable is a reference to the row itself; without the ampersand the address
    // returned would be that of a local copy.
    for (const Command& c : Commands())
        if (c.name == name) return &c;
    // Reached for an unknown name and for an empty one, since no row has an empty name.
    return nullptr;
}

// Walks the table once, gathering names while usage and summary stay the same, and writes a line
// when either changes. Only adjacent rows merge: cards, op1 and listing give one entry, then
// requisition, with its longer usage, starts another. If a different row were put between op1 and
// listing, their shared text would appear twice.
QList<Synopsis> Synopses()
{
    QList<Synopsis> out;
    // Usage and summary of the group being gathered; they mean something only while names is not
    // empty.
    QString usage;
    QStringList names;
    QString summary;
    // Captures by reference, so it writes out whatever group is held at the moment of the call and
    // leaves names empty for the next one.
    auto flush = [&] {
        // The check on names keeps an empty table from producing a blank entry through the last
        // flush.
        if (!names.isEmpty()) out.append({names.join(QStringLiteral(" | ")) + QLatin1Char(' ') + usage, summary});
        names.clear();
    };
    for (const Command& c : Commands()) {
        // Both texts have to match. The two import commands share the usage ФАЙЛ but differ in
        // summary, so they come out as two entries. The flush must precede the assignments below,
        // or the finished group would be printed with the next row's usage.
        if (!names.isEmpty() && (c.usage != usage || c.summary != summary)) flush();
        usage = c.usage;
        summary = c.summary;
        names.append(c.name);
    }
    // The loop writes a group only when a different row follows it, so the last one,
    // import-recipes, would be lost without this call.
    flush();
    return out;
}

} // namespace cli
