#pragma once
// Saved menus: a variant of a menu written to the costing base for a day and a point of
// sale, the days and variants kept listed, and a saved day read back into a menu. The nutrition of every dish is kept beside
// its rows. Questions (replace a stored variant?) and failures go through the prompts.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Menu;

namespace menu_store {

// Writes variant v (1-based) of menu under its name for day and point. A
// variant stored already is asked about first; No keeps it. False when refused, or when
// the rows could not all be written (said; the stored variant then stays as it was).
bool Save_Variant(Menu& menu, const QDate& day, qint32 point, int v);

// The days kept, with their point of sale, in the order of time.
struct SavedDay {
    QDate day;
    QString text; // dd.mm.yyyy, as listed
    qint32 point = 0;
};
QList<SavedDay> Saved_Days();

// The variants kept for day and point, in the order they were saved.
QStringList Variant_Names(const QDate& day, qint32 point);

// Replaces menu with every variant kept for day and point (the variants' names become the
// menu's); answers the names read, none when nothing is kept (menu then stays as it was).
// A dish saved without its number (menus saved before numbers were kept) gets it from its
// dish base by its name, else from any base that has the name.
QStringList Read_Menu(Menu& menu, const QDate& day, qint32 point);
// The dishes of the last menu read whose number could not be told (two dishes of that name
// with different numbers), a line each, as documents say it.
QStringList Code_Doubts();

// What a saved variant holds, for lists: its dishes and the total of their printed prices.
struct Summary {
    QDate day;
    qint32 point = 0;
    QString variant;
    int dishes = 0;
    double total = 0;
};
// Every variant kept from from to to (both included), of one point or of all; each day is
// read into a menu of its own.
QList<Summary> List(const QDate& from, const QDate& to, std::optional<qint32> point = std::nullopt);

} // namespace menu_store
