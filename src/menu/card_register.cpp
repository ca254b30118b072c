#include "menu/card_register.h"

#include "data/connection_layer.h"
#include "data/engine.h"
#include "data/schema.h"

#include <QDateTime>
#include <QSqlQuery>

using namespace db;

namespace {

const QString Register = QString::fromUtf8(schema::RegisterTable);

// One writer at a time from reading the numbers to storing the row: two copies of the
// program costing the same new dish never share a card number.
class RegisterLock {
public:
    RegisterLock()
    {
        QSqlDatabase* d = Layer::global().currentDatabase();
        if (!d) return;
        QSqlQuery q(*d);
        m_db = q.exec(QStringLiteral("BEGIN IMMEDIATE")) ? d : nullptr;
    }
    ~RegisterLock()
    {
        if (!m_db) return;
        QSqlQuery q(*m_db);
        if (!q.exec(QStringLiteral("COMMIT"))) q.exec(QStringLiteral("ROLLBACK"));
    }

private:
    QSqlDatabase* m_db = nullptr;
};

} // namespace

void Open_Reg_Rows(const QString& sName)
{
    Select_DB(QStringLiteral("1"));
    if (sName.isEmpty())
        Open_Query(QStringLiteral("SELECT * FROM ") + Q(Register) + QStringLiteral(" ORDER BY rowid"));
    else
        Open_Query(QStringLiteral("SELECT * FROM ") + Q(Register) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Имя_Карты")) +
                       QStringLiteral(" = ? COLLATE ") + QLatin1String(engine::Collation) + QStringLiteral(" ORDER BY rowid"),
                   {sName});
}

qint64 Max_Card_Number()
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT MAX(") + Q(QStringLiteral("Код_Карты")) + QStringLiteral(") AS m FROM ") + Q(Register));
    if (Rec_Count() < 1) return 0;
    const QVariant m = Fld(QStringLiteral("m"));
    return m.isNull() || !m.isValid() ? 0 : m.toLongLong();
}

QString Save_Dishes_In_Reg(const QString& sNameD)
{
    Select_DB(QStringLiteral("1"));
    RegisterLock lock;

    Open_Reg_Rows(sNameD);
    const int rows = Rec_Count();
    const qint64 costing = rows + 1;
    qint64 card = 0;
    if (rows > 0) {
        Move_Last();
        card = Fld(QStringLiteral("Код_Карты")).toLongLong();
    } else {
        card = Max_Card_Number() + 1;
    }

    // The new row is added to a recordset of none: the register grows for ever, and only
    // the row just stored is read back.
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(Register) + QStringLiteral(" LIMIT 0"));
    Add_Rec();
    Set_Fld(QStringLiteral("Имя_Карты"), sNameD);
    Set_Fld(QStringLiteral("Дата"), QDateTime::currentDateTime());
    Set_Fld(QStringLiteral("Код_Карты"), card);
    Set_Fld(QStringLiteral("Код_Калькуляции"), costing);
    Update_Rec();
    Move_Last();
    const QString row = Fld(QStringLiteral("Код")).toString();
    return QString::number(card) + QStringLiteral("<Str>") + QString::number(costing) + QStringLiteral("<Str>") + row;
}
