#pragma once
// The reference lists of the costing base: points of sale, units and suppliers, read and
// changed for the windows that edit them and for everything that offers them.

#include <QList>
#include <QString>

namespace lists {

// ------------------------------------------------------------------ points of sale
struct Point {
    qint32 id = 0;
    QString name;
    bool unnamed = false; // no name stored at all
};
// In the table's natural order, the order every list shows them in.
QList<Point> Points();
// A point as the user was shown it renamed: where its name changed elsewhere since, the user
// is asked; true when the new name is stored. Gone (deleted elsewhere) is said. A failure
// is said by the connection layer.
bool Rename_Point(const Point& shown, const QString& name);
// A point removed by its ID (gone already: nothing to do).
void Remove_Point(const Point& shown);
// A point added at the end; its ID, or -1 (said).
qint32 Add_Point(const QString& name);

// (The units are listed by supplies::Unit_List.)

// ------------------------------------------------------------------ suppliers
struct Supplier {
    qint64 id = 0;
    QString name, note;
};
QList<Supplier> Suppliers();
// A supplier made with its name; its ID, or -1 (said).
qint64 Add_Supplier(const QString& name);
// Its name (note: false) or its note changed, compared with what was shown (shown): changed
// elsewhere since, the user is asked. Gone: false, when another workstation has deleted it;
// kept as it is now: false with kept set.
bool Set_Supplier(qint64 id, bool note, const QString& text, const QString& shown, bool* kept = nullptr);
// How many supply rows name it.
int Supply_Rows(qint64 id);
// The supplier and its supply rows, together or not at all; false with why.
bool Delete_Supplier(qint64 id, QString* why);

} // namespace lists
