#include "core/model/reference_lists.h"

#include "core/app/paths.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/transaction.h"

using namespace db;

namespace lists {

namespace {

// The points in their order, as the recordset every change below moves in.
void openPoints()
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbReal) + engine::orderNatural());
}

} // namespace

QList<Point> Points()
{
    QList<Point> points;
    openPoints();
    const int n = Rec_Count();
    if (n < 1) return points;
    Move_First();
    for (int i = 0; i < n; ++i, Move_Next()) {
        const QVariant name = Fld(QStringLiteral("l1"));
        points.append({Fld(QStringLiteral("ID")).toInt(), name.toString(), name.isNull()});
    }
    return points;
}

void Rename_Point(int place, const QString& name)
{
    openPoints();
    Move_To(place, 1);
    Edit_Rec();
    Set_Fld(QStringLiteral("l1"), name);
    Update_Rec();
}

void Remove_Point(int place)
{
    openPoints();
    Move_To(place, 1);
    Del_Rec();
}

void Add_Point(const QString& name)
{
    openPoints();
    Add_Rec();
    Set_Fld(QStringLiteral("l1"), name);
    Update_Rec();
}

QList<Supplier> Suppliers()
{
    QList<Supplier> out;
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().Table_Client) + engine::orderNatural());
    const int n = Rec_Count();
    if (n < 1) return out;
    Move_First();
    for (int i = 0; i < n; ++i, Move_Next())
        out.append({Fld(QStringLiteral("ID")).toLongLong(), Fld(QStringLiteral("l1")).toString(), Fld(QStringLiteral("l2")).toString()});
    return out;
}

qint64 Add_Supplier(const QString& name)
{
    Select_DB(QStringLiteral("1"));
    return Insert_Row(paths().Table_Client, {QStringLiteral("l1")}, {name}, QStringLiteral("ID"));
}

bool Set_Supplier(qint64 id, bool note, const QString& text)
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().Table_Client) + QStringLiteral(" WHERE \"ID\" = ?"), {id});
    if (Rec_Count() < 1) return false;
    Edit_Rec();
    Set_Fld(note ? QStringLiteral("l2") : QStringLiteral("l1"), text);
    Update_Rec();
    return true;
}

int Supply_Rows(qint64 id)
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT count(*) AS n FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"ID_Sel\" = ?"), {id});
    return Rec_Count() > 0 ? Fld(QStringLiteral("n")).toInt() : 0;
}

bool Delete_Supplier(qint64 id, QString* why)
{
    Transaction tx(QStringLiteral("1"), Transaction::Write);
    EngineError e;
    QSqlDatabase* base = Layer::global().currentDatabase();
    const bool done = tx.active() &&
                      engine::exec(*base, QStringLiteral("DELETE FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"ID_Sel\" = ?"), {id}, &e) &&
                      engine::exec(*base, QStringLiteral("DELETE FROM ") + Q(paths().Table_Client) + QStringLiteral(" WHERE \"ID\" = ?"), {id}, &e) &&
                      tx.commit();
    if (!done) *why = !tx.active() ? failureText(tx.error()) : !e.description.isEmpty() ? e.description : tx.error().description;
    return done;
}

} // namespace lists
