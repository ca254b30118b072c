#pragma once
// Recipes in and out as tables a spreadsheet edits: a header row naming the columns, then a
// row per line of a dish: "База", "Блюдо", "Номер рецептуры", "Выход", "Код продукта",
// "Продукт", "Брутто, г", "Нетто, г", "Обработка" (the processing variant's slot, empty for
// the standard one), "Полуфабрикат из базы" (a semi-finished line: the base of its dish,
// whose name stands in "Продукт"), "Краткое наименование" and "Ед." (the recipe's own short
// name and unit). The export writes this layout, and reading it back gives the same recipes
// cell for cell; the import reads it with the columns in any order, the last two optional.
#include "core/app/spreadsheet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace recipes {

QStringList Table_Columns();

// A base's dishes in the layout above, the header first.
QList<QStringList> Export_Base(const QString& table);
// The same written to a CSV file (UTF-8, ";" between cells); false with why.
bool Export_Base(const QString& table, const QString& file, QString* why);

struct TableImport {
    bool stored = false;
    QString error;      // why nothing was stored: every faulty row named
    QStringList added;  // "База: Блюдо"
    QStringList replaced;
    QStringList kept;   // there already and not replaced
    QStringList newBases;
};
// Reads every row first: a product by its code, else by its name (case and ё aside); weights
// in grams with "," or "."; every dish checked as the recipe window checks it. With any
// faulty row nothing is stored. Dishes already in their base are replaced only when
// replace (asked once, with their names) says so; a base the bases lack is made.
TableImport Import_Recipes(const QList<QStringList>& rows, const QList<docs::CellError>& errors,
                           const std::function<bool(const QStringList& existing)>& replace);
// The same from a workbook's first sheet or a CSV file.
TableImport Import_Recipes(const QString& file, const std::function<bool(const QStringList& existing)>& replace);

} // namespace recipes
