#include "core/model/product_card.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/texts.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

#include <memory>

using namespace db;

namespace product_card {

namespace {

const QChar CR(13);
const QString Title = QString::fromUtf8(texts::MainTitle);

QString listSql() { return QStringLiteral("SELECT * FROM ") + Q(paths().tbProd) + engine::orderNatural(); }

QString field(const char* name) { return Fld(QString::fromUtf8(name)).toString(); }

} // namespace

void Open()
{
    Select_DB(db::Base::Products);
    if (Layer::global().Current_Sql() != listSql()) Open_Query(listSql());
    if (Rec_Count() > 0) {
        Move_Last();
        Move_First();
    }
}

void Take(const QVariant& shownCode, bool again)
{
    Select_DB(db::Base::Products);
    if (!again && Layer::global().Current_Sql() == listSql()) {
        Cur_Pos(); // the shared position is that of the last query anywhere: take the products' again
        return;
    }
    // Another window queried connection 2 meanwhile: back to the products, at the one shown.
    Open_Query(listSql());
    if (Rec_Count() > 0 && !(shownCode.isValid() && Find_First(QStringLiteral("Код"), shownCode))) Move_First();
}

int Count() { return Rec_Count(); }
int Place() { return Cur_Pos(); }
void First() { Move_First(); }
void Previous() { Move_Prev(); }
void Next() { Move_Next(); }
void Last() { Move_Last(); }
void Go(int place) { Move_To(place, 1); }
bool Find(const QVariant& code) { return Find_First(QStringLiteral("Код"), code); }
QVariant Value(const QString& column) { return Fld(column); }
void Refresh() { Refresh_Rec(); }

void Change(const QList<QPair<QString, QVariant>>& values)
{
    Edit_Rec();
    for (const auto& v : values) Set_Fld(v.first, v.second);
    Update_Rec();
}

std::optional<qint32> Add(const QString& shortName, const QString& fullName)
{
    Transaction tx(db::Base::Products, Transaction::Write);
    if (!tx.active()) {
        prompts::message(QStringLiteral("Продукт не сохранён:") + CR + failureText(tx.error()), Title, prompts::Icon::Critical, prompts::Ok);
        return std::nullopt;
    }
    Open_Query(QStringLiteral("SELECT MAX(") + Q(QStringLiteral("Код")) + QStringLiteral(") AS m FROM ") + Q(paths().tbProd));
    const QVariant m = Rec_Count() > 0 ? Fld(QStringLiteral("m")) : QVariant();
    const qint32 code = (m.isNull() || !m.isValid()) ? 1 : m.toInt() + 1;
    Open_Query(listSql());
    Add_Rec();
    Set_Fld(QStringLiteral("Код"), code);
    Set_Fld(QStringLiteral("Out"), 100);
    Set_Fld(QStringLiteral("Имя"), shortName);
    Set_Fld(QStringLiteral("Имя2"), fullName);
    Update_Rec();
    // Not stored: the layer has said why.
    if (!Find_First(QStringLiteral("Код"), code)) return std::nullopt;
    if (!tx.commit()) {
        prompts::message(QStringLiteral("Продукт не сохранён:") + CR + failureText(tx.error()), Title, prompts::Icon::Critical, prompts::Ok);
        Open_Query(listSql()); // without the row that was not kept
        return std::nullopt;
    }
    return code;
}

bool Delete_Current(bool withPrices)
{
    const int p = Cur_Pos(), n = Rec_Count();
    const qint32 code = Fld(QStringLiteral("Код")).toInt();
    Transaction prices(db::Base::Costing, Transaction::Write);
    EngineError e;
    bool done = prices.active();
    if (!done) e = prices.error();
    if (done && withPrices)
        done = engine::exec(*Layer::global().currentDatabase(), QStringLiteral("DELETE FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"KodProd\" = ?"),
                            {code}, &e);
    std::unique_ptr<Transaction> product;
    if (done) {
        product = std::make_unique<Transaction>(db::Base::Products, Transaction::Write);
        done = product->active();
        if (!done) e = product->error();
    }
    if (done) {
        Open_Query(listSql());
        Move_To(p, 1);
        Del_Rec(); // says itself why it failed
        Open_Query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + Q(paths().tbProd));
        done = Rec_Count() > 0 && Fld(QStringLiteral("n")).toInt() == n - 1 && product->commit();
        if (!done && product->error().description.size()) e = product->error();
    }
    if (!done) {
        product.reset();
        prices.rollback();
        if (!e.description.isEmpty())
            prompts::message(QStringLiteral("Продукт не удалён:") + CR + failureText(e), Title, prompts::Icon::Critical, prompts::Ok);
        Open_Query(listSql());
        if (p <= Rec_Count()) Move_To(p, 1);
        return false;
    }
    if (!prices.commit())
        prompts::message(QStringLiteral("Продукт удалён, но его строки цен остались:") + CR + prices.error().description, Title,
                         prompts::Icon::Warning, prompts::Ok);
    Open_Query(listSql());
    return true;
}

QList<PriceRow> Price_Rows(qint32 code)
{
    const Paths& p = paths();
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT s.l1 AS \"Supplier\", d.\"Kol\", d.\"Price\", d.\"Nac\", d.\"Date\", d.\"ID_Sel\", d.\"ID\", u.\"Pref\", d.\"EdI\" FROM ") +
                   Q(p.tbProdCalc) + QStringLiteral(" d JOIN ") + Q(p.Table_Client) + QStringLiteral(" s ON s.\"ID\" = d.\"ID_Sel\" JOIN ") +
                   Q(p.tbEDI) + QStringLiteral(" u ON u.\"ID\" = d.\"EdI\" WHERE d.\"KodProd\" = ? AND d.\"ID_Sel\" > 0"),
               {code});
    QList<PriceRow> rows;
    const int n = Rec_Count();
    if (n > 0) Move_First();
    for (int i = 0; i < n; ++i, Move_Next())
        rows.append({field("Supplier"), Fld(QStringLiteral("Kol")), Fld(QStringLiteral("Price")), Fld(QStringLiteral("Nac")), Fld(QStringLiteral("Date")),
                     field("ID_Sel"), field("ID"), field("Pref"), Fld(QStringLiteral("EdI"))});
    return rows;
}

Stored Store_Price_Row(const PriceRow& shown, const PriceEdit& typed)
{
    const Paths& p = paths();
    Select_DB(db::Base::Costing);
    QVariant unitId = shown.unitId;
    if (typed.unit) {
        Open_Query(QStringLiteral("SELECT \"ID\" FROM ") + Q(p.tbEDI) + QStringLiteral(" WHERE \"Pref\" = ?"), {*typed.unit});
        if (Rec_Count() < 1) {
            prompts::Err_Msg(QStringLiteral("Ошибка поиска ключа системы коэффициентов"), QStringLiteral("frmProdNew"), QStringLiteral("Rec_Postav"), 0);
            return Stored::Kept;
        }
        Move_First();
        unitId = Fld(QStringLiteral("ID"));
    }
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(p.tbProdCalc) + QStringLiteral(" WHERE \"ID\" = ?"), {shown.id.toLongLong()});
    if (Rec_Count() < 1) {
        prompts::message(QStringLiteral("Цена поставщика «") + shown.supplier +
                             QStringLiteral("» удалена на другом рабочем месте (или удалён сам продукт); изменение не записано."),
                         Title, prompts::Icon::Warning, prompts::Ok);
        return Stored::Gone;
    }
    Move_First();
    // The row as the user saw it is what the write compares with, not the one just read.
    Edit_Rec_As_Shown({{QStringLiteral("Kol"), shown.kol},
                       {QStringLiteral("Price"), shown.price},
                       {QStringLiteral("Nac"), shown.nac},
                       {QStringLiteral("Date"), shown.date},
                       {QStringLiteral("EdI"), shown.unitId}});
    if (typed.kol) Set_Fld(QStringLiteral("Kol"), *typed.kol);
    if (typed.price) Set_Fld(QStringLiteral("Price"), *typed.price);
    if (typed.nac) Set_Fld(QStringLiteral("Nac"), *typed.nac);
    if (typed.date) Set_Fld(QStringLiteral("Date"), typed.date->isValid() ? QVariant(typed.date->startOfDay()) : QVariant());
    if (typed.unit) Set_Fld(QStringLiteral("EdI"), unitId);
    Update_Rec();
    switch (Layer::global().Last_Write()) {
    case Layer::Written::Stored: return Stored::Yes;
    case Layer::Written::Gone: return Stored::Gone;
    default: return Stored::Kept;
    }
}

QList<MarkupRow> Markup_Rows(qint32 code)
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT d.\"ID\", d.\"Price\", r.\"ID\" AS \"PointId\", r.l1, d.\"KodProd\", d.\"ID_Real\", d.\"Nac\" FROM ") + Q(paths().tbProdCalc) +
                   QStringLiteral(" d JOIN ") + Q(paths().tbReal) + QStringLiteral(" r ON d.\"ID_Real\" = r.\"ID\" WHERE d.\"KodProd\" = ? ORDER BY d.\"ID\""),
               {code});
    QList<MarkupRow> rows;
    const int n = Rec_Count();
    if (n > 0) Move_First();
    for (int i = 0; i < n; ++i, Move_Next()) rows.append({field("l1"), Fld(QStringLiteral("Nac"))});
    return rows;
}

int Point_Count()
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT \"ID\" FROM ") + Q(paths().tbReal));
    return Rec_Count();
}

QList<lists::Point> Free_Points(qint32 code)
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT \"ID\", l1 FROM ") + Q(paths().tbReal) + QStringLiteral(" WHERE \"ID\" NOT IN (SELECT \"ID_Real\" FROM ") +
                   Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"KodProd\" = ? AND \"ID_Real\" IS NOT NULL)") + engine::orderNatural(),
               {code});
    QList<lists::Point> points;
    const int n = Rec_Count();
    if (n > 0) Move_First();
    for (int i = 0; i < n; ++i, Move_Next()) {
        const QVariant name = Fld(QStringLiteral("l1"));
        points.append({Fld(QStringLiteral("ID")).toInt(), name.toString(), name.isNull()});
    }
    return points;
}

std::optional<qint32> Point_Named(const QString& name)
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT \"ID\" FROM ") + Q(paths().tbReal) + QStringLiteral(" WHERE l1 = ?"), {name});
    if (Rec_Count() < 1) return std::nullopt;
    Move_First();
    return Fld(QStringLiteral("ID")).toInt();
}

void Store_Markup(qint32 code, qint32 point, const QString& nacText, std::optional<qint32> toPoint, const std::optional<QVariant>& shownNac)
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"ID_Real\" = ? AND \"KodProd\" = ? ORDER BY \"ID\""),
               {point, code});
    if (Rec_Count() > 0) {
        Move_First();
        if (shownNac && !nacText.isEmpty()) Edit_Rec_As_Shown({{QStringLiteral("Nac"), *shownNac}});
        else Edit_Rec();
    } else {
        Add_Rec();
    }
    Set_Fld(QStringLiteral("KodProd"), code);
    if (nacText.isEmpty()) {
        if (toPoint) Set_Fld(QStringLiteral("ID_Real"), *toPoint);
    } else {
        Set_Fld(QStringLiteral("Nac"), helpers::Typed_Num(nacText));
    }
    Set_Fld(QStringLiteral("Date"), QDate::currentDate().startOfDay());
    Update_Rec();
}

void Delete_Markup(qint32 code, const QString& pointName)
{
    const std::optional<qint32> point = Point_Named(pointName);
    if (!point) return;
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"KodProd\" = ? AND \"ID_Real\" = ? ORDER BY \"ID\""),
               {code, *point});
    if (Rec_Count() > 0) {
        Move_First();
        Del_Rec();
    }
}

QString Property(qint32 code, const char* column)
{
    QString out;
    Select_DB(Base::Products);
    Each_Row(QStringLiteral("SELECT ") + Q(QString::fromUtf8(column)) + QStringLiteral(" FROM ") + Q(paths().tbProd) + QStringLiteral(" WHERE \"Код\" = ?"), {code},
             [&](const engine::Cells& c) { out = c.text(0); });
    return out;
}

bool Set_Property(qint32 code, const char* column, const QString& text, const QStringList& groups, QString* why)
{
    const QString t = text.trimmed();
    QString stored = t;
    if (!t.isEmpty() && !groups.isEmpty()) {
        // A group the norms' food set counts, written as they write it.
        bool found = false;
        for (const QString& g : groups)
            if (!found && helpers::Folded_Name(g) == helpers::Folded_Name(t)) found = true, stored = g;
        if (!found)
            return *why = QStringLiteral("Нет такой группы продуктов в нормах питания: «") + t + QStringLiteral("». Группы: ") + groups.join(QStringLiteral("; ")), false;
    }
    Select_DB(Base::Products);
    Transaction tx(Base::Products, Transaction::Write);
    EngineError e;
    if (!tx.active()) return *why = failureText(tx.error()), false;
    if (!engine::exec(*Layer::global().currentDatabase(),
                      QStringLiteral("UPDATE ") + Q(paths().tbProd) + QStringLiteral(" SET ") + Q(QString::fromUtf8(column)) + QStringLiteral(" = ? WHERE \"Код\" = ?"),
                      {stored, code}, &e) ||
        !tx.commit())
        return *why = failureText(e.description.isEmpty() ? tx.error() : e), false;
    return true;
}

} // namespace product_card
