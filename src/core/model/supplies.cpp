#include "core/model/supplies.h"

#include "core/app/paths.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

#include <cmath>

using namespace db;

namespace {

const QString History = QString::fromUtf8(schema::PriceHistoryTable);

QVariant orNull(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

QString Supply_Line_Problem(const SupplyLine& l)
{
    if (l.product <= 0) return QStringLiteral("не выбран продукт");
    if (!std::isfinite(l.quantity) || l.quantity <= 0) return QStringLiteral("количество должно быть больше нуля");
    if (l.unit <= 0) return QStringLiteral("не выбрана единица измерения");
    if (!std::isfinite(l.price) || l.price < 0) return QStringLiteral("цена не может быть меньше нуля");
    if (l.markup && (!std::isfinite(*l.markup) || *l.markup < -100)) return QStringLiteral("наценка не может быть меньше -100 %");
    return {};
}

SupplyOutcome Record_Supply(const QDate& date, qint32 supplier, const QString& number, const QList<SupplyLine>& lines)
{
    SupplyOutcome out;
    if (!date.isValid()) return out.error = QStringLiteral("не указана дата поставки"), out;
    if (supplier <= 0) return out.error = QStringLiteral("не выбран поставщик"), out;
    if (lines.isEmpty()) return out.error = QStringLiteral("в поставке нет строк"), out;
    for (int i = 0; i < lines.size(); ++i) {
        const QString why = Supply_Line_Problem(lines[i]);
        if (!why.isEmpty()) return out.error = QStringLiteral("строка ") + QString::number(i + 1) + QStringLiteral(": ") + why, out;
    }

    const Paths& p = paths();
    Transaction tx(QStringLiteral("1"), Transaction::Write);
    if (!tx.active()) return out.error = engine::isBusy(tx.error()) ? busyMessage() : tx.error().description, out;
    QSqlDatabase& base = *Layer::global().currentDatabase();
    EngineError e;
    const QDateTime day = date.startOfDay();
    const QDateTime now = QDateTime::currentDateTime();
    double total = 0;
    for (const SupplyLine& l : lines) {
        total += l.quantity * l.price;
        Select_DB(QStringLiteral("1"));
        Open_Query(QStringLiteral("SELECT \"ID\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\" FROM ") + Q(p.tbProdCalc) +
                       QStringLiteral(" WHERE \"ID_Sel\" = ? AND \"KodProd\" = ?") + engine::orderNatural(),
                   {supplier, l.product});
        if (Rec_Count() > 0) {
            // A base may hold the pair twice from older days: the first row is the one
            // shown and priced; it takes the new values.
            Move_First();
            const QVariant id = Fld(QStringLiteral("ID"));
            const QVariantList before{l.product, supplier, Fld(QStringLiteral("Kol")), Fld(QStringLiteral("Price")), Fld(QStringLiteral("Nac")),
                                      Fld(QStringLiteral("Date")), Fld(QStringLiteral("EdI")), now};
            if (!engine::exec(base,
                              QStringLiteral("INSERT INTO ") + Q(History) +
                                  QStringLiteral(" (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\", \"Replaced\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                              before, &e) ||
                !engine::exec(base,
                              QStringLiteral("UPDATE ") + Q(p.tbProdCalc) + QStringLiteral(" SET \"Kol\" = ?, \"Price\" = ?, \"Nac\" = ?, \"Date\" = ?, \"EdI\" = ? WHERE \"ID\" = ?"),
                              {l.quantity, l.price, orNull(l.markup), day, l.unit, id}, &e))
                return out.error = e.description, out;
            ++out.replaced;
        } else {
            if (!engine::exec(base,
                              QStringLiteral("INSERT INTO ") + Q(p.tbProdCalc) +
                                  QStringLiteral(" (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              {l.product, supplier, l.quantity, l.price, orNull(l.markup), day, l.unit}, &e))
                return out.error = e.description, out;
            ++out.added;
        }
    }
    if (!engine::exec(base, QStringLiteral("INSERT INTO ") + Q(p.tbNakl) + QStringLiteral(" (\"Nom\", \"Date\", \"ID_Sel\", \"Summa\", \"Prim\") VALUES (?, ?, ?, ?, ?)"),
                      {number.trimmed().isEmpty() ? QVariant() : QVariant(number.trimmed().left(20)), day, supplier, total,
                       QStringLiteral("строк: ") + QString::number(lines.size())},
                      &e))
        return out.error = e.description, out;
    if (!tx.commit()) return out.error = tx.error().description, out;
    out.stored = true;
    return out;
}

QList<PriceHistoryRow> Price_History(qint32 product, qint32 supplier)
{
    QList<PriceHistoryRow> rows;
    Select_DB(QStringLiteral("1"));
    if (!tbExist(History)) return rows;
    Open_Query(QStringLiteral("SELECT h.\"Price\", h.\"Nac\", h.\"Kol\", h.\"Date\", h.\"Replaced\", u.\"Pref\" FROM ") + Q(History) + QStringLiteral(" h LEFT JOIN ") +
                   Q(paths().tbEDI) + QStringLiteral(" u ON u.\"ID\" = h.\"EdI\" WHERE h.\"KodProd\" = ? AND h.\"ID_Sel\" = ? ORDER BY h.\"ID\" DESC"),
               {product, supplier});
    for (int i = 0, n = Rec_Count(); i < n; ++i) {
        Move_To(i + 1, 1);
        PriceHistoryRow r;
        r.date = Fld(QStringLiteral("Date")).toDateTime().date();
        r.price = Fld(QStringLiteral("Price"));
        r.markup = Fld(QStringLiteral("Nac"));
        r.quantity = Fld(QStringLiteral("Kol"));
        r.unit = Fld(QStringLiteral("Pref")).toString();
        r.replaced = Fld(QStringLiteral("Replaced")).toDateTime();
        rows.append(r);
    }
    return rows;
}
