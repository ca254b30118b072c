/*
 * Reads and writes settings as text in one INI file, with a new QSettings for each operation.
 * Calls that take a section number first turn it into a name; a number with no name ends there, so
 * reads give the default and saves and deletes do nothing. Saved values and QVariant defaults both
 * pass through valueText, so a reader meets the same form whether or not the key is stored. Key
 * binds a section, name and default to these calls, and Several_Suppliers and Global_Nac read
 * through it.
 */
#include "core/app/settings_store.h"

#include "core/app/helpers.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace settings {

namespace {

// A key of the group s is in; def when it is not there.
QString readValue(QSettings& s, const QString& key, const QString& def)
{
    // A key stored with empty text counts as present and reads as empty; only a missing key gives
    // def.
    if (!s.contains(key)) return def;
    const QVariant v = s.value(key);
    // A hand-edited "12,5" without quotes comes back as a list.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

QString readValue(const QString& section, const QString& key, const QVariant& def)
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup(section);
    return readValue(s, key, valueText(def));
}

} // namespace

QString sectionName(int index)
{
    switch (index) {
    case Data: return QStringLiteral("Data");
    case Documents: return QStringLiteral("Documents");
    case Bl: return QStringLiteral("Bl");
    case Prod: return QStringLiteral("Prod");
    // Both indices lead to one section, so a delete addressed with 4 reaches what was saved with
    // 5.
    case MB_Del:
    case MB: return QStringLiteral("MB");
    case Language: return QStringLiteral("Language");
    case Losses: return QStringLiteral("Losses");
    case HelpSystem: return QStringLiteral("HelpSystem");
    case User: return QStringLiteral("User");
    case UserInterface: return QStringLiteral("UserInterface");
    case Documents_TTK: return QStringLiteral("Documents\\TTK");
    case Documents_TTKk: return QStringLiteral("Documents\\TTKk");
    case Documents_TK: return QStringLiteral("Documents\\TK");
    case Documents_TTKk_prom: return QStringLiteral("Documents\\TTKk_prom");
    case Calc: return QStringLiteral("Calc");
    case ShablonMenu: return QStringLiteral("ШаблонМеню");
    case ShablonOP1: return QStringLiteral("ШаблонОП1");
    case Server: return QStringLiteral("Server");
    default: return {};
    }
}

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Трапезар/settings.ini");
}

QString valueText(const QVariant& value)
{
    // QVariant would write a flag in small letters, so flags are spelled out here. Whole numbers
    // take the default branch, 5 giving "5".
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: return helpers::Num_Text(value.toDouble());
    case QMetaType::UnknownType: return {};
    default: return value.toString();
    }
}

QString Reg_Get(int section, const QString& key, const QVariant& def)
{
    const QString name = sectionName(section);
    if (name.isEmpty()) return valueText(def);
    return readValue(name, key, def);
}

QStringList Reg_Get_Many(int section, const QStringList& keys, const QString& def)
{
    const QString name = sectionName(section);
    QStringList values;
    if (name.isEmpty()) return QStringList(keys.size(), def);
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup(name);
    for (const QString& key : keys) values.append(readValue(s, key, def));
    return values;
}

void Reg_Save(int section, const QString& key, const QVariant& value)
{
    const QString name = sectionName(section);
    // Passing a QString picks the overload by name, so this does not call itself. Without the
    // check an empty name would address the top level of the file, outside any section.
    if (!name.isEmpty()) Reg_Save(name, key, value);
}

void Reg_Del(int section, const QString& key)
{
    const QString name = sectionName(section);
    if (!name.isEmpty()) Reg_Del(name, key);
}

bool Reg_Exists(int section, const QString& key)
{
    const QString name = sectionName(section);
    if (name.isEmpty()) return false;
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup(name);
    return s.contains(key);
}

QString Reg_Get(const QString& section, const QString& key, const QVariant& def)
{
    return readValue(section, key, def);
}

void Reg_Save(const QString& section, const QString& key, const QVariant& value)
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup(section);
    s.setValue(key, valueText(value));
}

bool Reg_Exists(const QString& section, const QString& key)
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup(section);
    return s.contains(key);
}

void Reg_Del(const QString& section, const QString& key)
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup(section);
    // For QSettings an empty key means the whole group, and a key also takes the keys below it
    // ("a" removes "a/b").
    s.remove(key);
}

int Reg_Get_Int(const QString& section, const QString& key, int def)
{
    bool ok = false;
    // The default travels as text and is parsed back when the key is missing; a stored "12,6"
    // gives 13.
    const double v = helpers::Typed_Num(Reg_Get(section, key, def), &ok);
    return ok ? qRound(v) : def;
}

SeveralSuppliers Several_Suppliers()
{
    const int v = keys::SeveralSuppliers.get().trimmed().toInt();
    // Text that is no whole number turns into 0 in toInt, so it ends at None, as does 3.
    return v == 1 ? SeveralSuppliers::Latest : v == 2 ? SeveralSuppliers::Average : SeveralSuppliers::None;
}

double Global_Nac()
{
    return keys::GlobalNac.typed().value_or(0);
}

QString Key::get() const { return Reg_Get(section, QString::fromUtf8(name), QString::fromUtf8(def)); }

std::optional<double> Key::typed() const
{
    bool ok = false;
    const double v = helpers::Typed_Num(get(), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// A missing key already yields def inside get(), so the fallback serves stored text that cannot be
// read: "abc" under dKoefPrice gives 1.
double Key::number() const { return typed().value_or(helpers::Typed_Num(QString::fromUtf8(def))); }

void Key::save(const QVariant& value) const { Reg_Save(section, QString::fromUtf8(name), value); }

namespace keys {
// Nothing here holds n to the range 1 to MenuKeyCount, so that is up to the caller; 7 gives
// "Menu7".
QString menuKey(int n) { return QStringLiteral("Menu") + QString::number(n); }
} // namespace keys

} // namespace settings
