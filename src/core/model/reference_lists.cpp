/*
 * Reads and changes the points of sale and the suppliers of the costing base. Most functions work
 * on the connection layer's current recordset: they select the base, open a query and then act on
 * the row it stands on, so another query opened in between would change what they touch. Edits
 * hand over the value the user was shown before setting the new one, and learn the outcome from
 * Last_Write. Deleting a supplier instead runs two statements in one write transaction.
 */
#include "core/model/reference_lists.h"

#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/texts.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/transaction.h"

using namespace db;

namespace lists {

namespace {

// The points in their order, as the recordset every change below moves in.
void openPoints()
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbReal) + engine::orderNatural());
}

} // namespace

QList<Point> Points()
{
    QList<Point> points;
    openPoints();
    // The count is checked first, so Move_First is reached only when there is a row to stand on.
    const int n = Rec_Count();
    if (n < 1) return points;
    Move_First();
    for (int i = 0; i < n; ++i, Move_Next()) {
        const QVariant name = Fld(QStringLiteral("l1"));
        // A null name becomes an empty text here, so the flag keeps the difference; Rename_Point
        // needs it to say what the cell held.
        points.append({Fld(QStringLiteral("ID")).toInt(), name.toString(), name.isNull()});
    }
    return points;
}

bool Rename_Point(const Point& shown, const QString& name)
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbReal) + QStringLiteral(" WHERE \"ID\" = ?"), {shown.id});
    if (Rec_Count() < 1) {
        prompts::message(QStringLiteral("Точку реализации «") + shown.name + QStringLiteral("» удалили на другом рабочем месте; название не записано."),
                         QString::fromUtf8(texts::MainTitle), prompts::Icon::Warning, prompts::Ok);
        return false;
    }
    Move_First();
    // Must come before Set_Fld: it states the value the edit starts from. For an unnamed point
    // that is null, not the empty text Points made of it.
    Edit_Rec_As_Shown({{QStringLiteral("l1"), shown.unnamed ? QVariant() : QVariant(shown.name)}});
    Set_Fld(QStringLiteral("l1"), name);
    Update_Rec();
    return Layer::global().Last_Write() == Layer::Written::Stored;
}

void Remove_Point(const Point& shown)
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbReal) + QStringLiteral(" WHERE \"ID\" = ?"), {shown.id});
    if (Rec_Count() < 1) return;
    Move_First();
    Del_Rec();
}

qint32 Add_Point(const QString& name)
{
    Select_DB(db::Base::Costing);
    // The new key is narrowed to 32 bits to fit Point::id; suppliers keep all 64.
    return qint32(Insert_Row(paths().tbReal, {QStringLiteral("l1")}, {name}, QStringLiteral("ID")));
}

QList<Supplier> Suppliers()
{
    QList<Supplier> out;
    Select_DB(db::Base::Costing);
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
    Select_DB(db::Base::Costing);
    return Insert_Row(paths().Table_Client, {QStringLiteral("l1")}, {name}, QStringLiteral("ID"));
}

bool Set_Supplier(qint64 id, bool note, const QString& text, const QString& shown, bool* kept)
{
    // Cleared first, so each early return leaves it false.
    if (kept) *kept = false;
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().Table_Client) + QStringLiteral(" WHERE \"ID\" = ?"), {id});
    if (Rec_Count() < 1) return false;
    Move_First();
    const QString column = note ? QStringLiteral("l2") : QStringLiteral("l1");
    // An empty cell was shown for no value at all as for an empty text.
    const QVariant now = Fld(column);
    // With shown empty and the cell null, the null itself is passed, so null against an empty text
    // does not count as a change. If the cell now holds "abc", the empty text is passed and
    // differs from it.
    Edit_Rec_As_Shown({{column, shown.isEmpty() && now.toString().isEmpty() ? now : QVariant(shown)}});
    Set_Fld(column, text);
    Update_Rec();
    // Three outcomes: Gone gives false alone, Stored gives true, and whatever else gives false
    // with kept set.
    const Layer::Written w = Layer::global().Last_Write();
    if (w == Layer::Written::Gone) return false;
    if (w != Layer::Written::Stored) {
        if (kept) *kept = true;
        return false;
    }
    return true;
}

int Supply_Rows(qint64 id)
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT count(*) AS n FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"ID_Sel\" = ?"), {id});
    return Rec_Count() > 0 ? Fld(QStringLiteral("n")).toInt() : 0;
}

bool Delete_Supplier(qint64 id, QString* why)
{
    Transaction tx(db::Base::Costing, Transaction::Write);
    EngineError e;
    QSqlDatabase* base = Layer::global().currentDatabase();
    // The chain stops at the first failure, so commit is reached only after both deletes
    // succeeded. The supply rows go first, while the supplier they name still exists.
    const bool done = tx.active() &&
                      engine::exec(*base, QStringLiteral("DELETE FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"ID_Sel\" = ?"), {id}, &e) &&
                      engine::exec(*base, QStringLiteral("DELETE FROM ") + Q(paths().Table_Client) + QStringLiteral(" WHERE \"ID\" = ?"), {id}, &e) &&
                      tx.commit();
    // Picks the reason by the step that failed: the transaction did not open, a statement left a
    // description, or else the commit. The caller must pass a valid why.
    if (!done) *why = !tx.active() ? failureText(tx.error()) : !e.description.isEmpty() ? e.description : tx.error().description;
    return done;
}

} // namespace lists
