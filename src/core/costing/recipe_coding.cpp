#include "core/costing/recipe_coding.h"

#include <QHash>

#include <array>
#include "core/app/texts.h"

#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdlib>

namespace recipe {

using settings::Key;

namespace {

constexpr char16_t Upper1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B,
    0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C,
    0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC,
    0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438,
    0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

int g_offset = 0;

EndProgram& endProgram()
{
    static EndProgram f = [] {
        QCoreApplication::exit(0);
        std::exit(0);
    };
    return f;
}

// The error box of a coded text that does not decode; true when the user goes on.
bool continueAfter(int number)
{
    const QChar cr(13);
    const auto answer = prompts::message(QStringLiteral("Внутренняя ошибка") + cr + QStringLiteral("Продолжить?") + cr +
                                             QStringLiteral("Set_Str") + cr + QString::number(number),
                                         QString::fromUtf8(texts::MainTitle), prompts::Icon::Critical, prompts::Yes | prompts::No);
    if (answer == prompts::Yes) return true;
    endProgram()();
    return false;
}

constexpr int TypeMismatch = 13;
constexpr int InvalidCall = 5;

} // namespace

int cp1251Code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) return u;
    // Every text of a recipe table passes here: Cyrillic from a table, the rest looked up.
    static const std::array<short, 0x60> cyrillic = [] {
        std::array<short, 0x60> t{};
        t.fill(-1);
        for (int i = 127; i >= 0; --i) // the first of two, as a search finds it
            if (Upper1251[i] >= 0x400 && Upper1251[i] < 0x460) t[Upper1251[i] - 0x400] = short(0x80 + i);
        return t;
    }();
    if (u >= 0x400 && u < 0x460 && cyrillic[u - 0x400] >= 0) return cyrillic[u - 0x400];
    static const QHash<char16_t, int> upper = [] {
        QHash<char16_t, int> h;
        for (int i = 0; i < 128; ++i)
            if (!h.contains(Upper1251[i])) h.insert(Upper1251[i], 0x80 + i); // the first, as a search finds it
        return h;
    }();
    return upper.value(u, -1);
}

QChar cp1251Char(int code)
{
    if (code < 0 || code > 255) return {};
    return code < 0x80 ? QChar(char16_t(code)) : QChar(Upper1251[code - 0x80]);
}

int codingOffset() { return g_offset; }
void setCodingOffset(int offset) { g_offset = offset; }

EndProgram setEndProgram(EndProgram f)
{
    EndProgram old = std::move(endProgram());
    endProgram() = f ? std::move(f) : [] {
        QCoreApplication::exit(0);
        std::exit(0);
    };
    return old;
}

QString Code_Str(const QString& text, bool* ok)
{
    if (ok) *ok = true;
    QString out;
    out.reserve(text.size() * 4);
    for (const QChar c : text) {
        const int code = cp1251Code(c);
        if (code < 0) {
            if (ok) *ok = false;
            out += QLatin1String("9999");
            continue;
        }
        const int v = code + g_offset;
        if (v >= 0 && v < 10000) {
            const char16_t digits[4] = {char16_t(u'0' + v / 1000), char16_t(u'0' + v / 100 % 10), char16_t(u'0' + v / 10 % 10),
                                        char16_t(u'0' + v % 10)};
            out.append(reinterpret_cast<const QChar*>(digits), 4);
        } else {
            out += QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0'));
        }
    }
    return out;
}

QString Set_Str(const QString& coded)
{
    QString out;
    out.reserve(coded.size() / 4 + 1);
    // Groups start at 1, 5, 9, ... while the start is not past the length minus one.
    for (qsizetype i = 0; i + 1 <= coded.size() - 1; i += 4) {
        const QStringView group = QStringView(coded).mid(i, 4);
        bool numeric = !group.isEmpty();
        int value = 0;
        for (const QChar d : group) {
            if (!d.isDigit() || d.unicode() > '9') numeric = false;
            else value = value * 10 + (d.unicode() - '0');
        }
        if (!numeric) return continueAfter(TypeMismatch), QString();
        const int code = value - g_offset;
        if (code < 0 || code > 255) return continueAfter(InvalidCall), QString();
        out += cp1251Char(code);
    }
    return out;
}

int Detect_Code_Offset()
{
    const Paths& p = paths();
    db::Select_DB(db::Base::DishCatalogue);
    db::Open_Query(QStringLiteral("SELECT \"BD_Table\" FROM ") + db::Q(p.Table_Bl_Bases) + db::engine::orderNatural());
    QStringList tables;
    const int bases = db::Rec_Count();
    if (bases > 0) db::Move_First();
    for (int i = 1; i <= bases; ++i, db::Move_Next()) tables.append(db::Fld(QStringLiteral("BD_Table")).toString());
    // Every offset under which some header row reads "0" and its dish row is marked "bld",
    // and some product row begins with "pro".
    QSet<int> candidates;
    bool first = true;
    auto group = [](const QString& s, int at) {
        bool ok = false;
        const int v = s.mid(at, 4).toInt(&ok);
        return ok && s.mid(at, 4).size() == 4 ? v : -1;
    };
    for (const QString& table : tables) {
        if (table.isEmpty() || !db::tbExist(table)) continue;
        db::Select_DB(db::Base::DishCatalogue);
        db::Open_Query(QStringLiteral("SELECT l13, l15 FROM ") + db::Q(table));
        QSet<int> header, pro;
        const int rows = db::Rec_Count();
        if (rows > 0) db::Move_First();
        for (int i = 1; i <= rows; ++i, db::Move_Next()) {
            const QString l13 = db::Fld(QStringLiteral("l13")).toString();
            const QString l15 = db::Fld(QStringLiteral("l15")).toString();
            if (l13.size() == 4) {
                const int off = group(l13, 0) - '0';
                // The same offset must make the row's marker contain "bld".
                if (off >= 0 && off <= 999) {
                    const QString bld = QStringLiteral("%1%2%3").arg(int('b') + off, 4, 10, QLatin1Char('0'))
                                            .arg(int('l') + off, 4, 10, QLatin1Char('0'))
                                            .arg(int('d') + off, 4, 10, QLatin1Char('0'));
                    for (qsizetype at = l15.indexOf(bld); at >= 0; at = l15.indexOf(bld, at + 1)) {
                        if (at % 4 == 0) {
                            header.insert(off);
                            break;
                        }
                    }
                }
            }
            const int off = group(l15, 0) - 'p';
            if (off >= 0 && off <= 999 && group(l15, 4) == 'r' + off && group(l15, 8) == 'o' + off) pro.insert(off);
        }
        const QSet<int> both = header & pro;
        if (both.isEmpty()) continue;
        candidates = first ? both : (candidates & both);
        first = false;
    }
    return candidates.size() == 1 ? *candidates.begin() : -1;
}

bool Offset_Reads_Dishes(int offset)
{
    const Paths& p = paths();
    const int kept = g_offset;
    g_offset = offset;
    const QString zero = Code_Str(QStringLiteral("0")), bld = Code_Str(QStringLiteral("bld"));
    g_offset = kept;
    db::Select_DB(db::Base::DishCatalogue);
    db::Open_Query(QStringLiteral("SELECT \"BD_Table\" FROM ") + db::Q(p.Table_Bl_Bases) + db::engine::orderNatural());
    QStringList tables;
    for (int i = 1, n = db::Rec_Count(); i <= n; ++i) {
        db::Move_To(i, 1);
        tables.append(db::Fld(QStringLiteral("BD_Table")).toString());
    }
    for (const QString& table : tables) {
        if (table.isEmpty() || !db::tbExist(table)) continue;
        db::Select_DB(db::Base::DishCatalogue);
        db::Open_Query(QStringLiteral("SELECT l1 FROM ") + db::Q(table) + QStringLiteral(" WHERE l13 = ? AND ") +
                           db::engine::containsBound(QStringLiteral("l15")) + QStringLiteral(" LIMIT 1"),
                       {zero, bld});
        if (db::Rec_Count() > 0) return true;
    }
    return false;
}

void Check_Code_Offset()
{
    if (db::Layer::global().connectionCount() < 3) return;
    const int found = Detect_Code_Offset();
    if (found < 0 || found == g_offset || Offset_Reads_Dishes(g_offset)) return;
    // Asked once for this pair: a No is remembered.
    const Key& k = settings::keys::Code_Offset;
    const QString pair = QStringLiteral("%1:%2").arg(g_offset).arg(found);
    if (settings::Reg_Get(k.section, QStringLiteral("Code_Offset_Kept"), QString()) == pair) return;
    const QChar cr(13);
    const auto answer = prompts::message(
        QStringLiteral("При смещении кодировки рецептур %1 (настройка «Code_Offset») в базах рецептур не читается ни одно блюдо,").arg(g_offset) +
            cr + QStringLiteral("а их метки читаются при смещении %1.").arg(found) + cr + QStringLiteral("Использовать смещение %1?").arg(found),
        QString::fromUtf8(texts::ProgramTitle), prompts::Icon::Question, prompts::Yes | prompts::No);
    if (answer == prompts::Yes) {
        g_offset = found;
        k.save(found);
    } else {
        settings::Reg_Save(k.section, QStringLiteral("Code_Offset_Kept"), pair);
    }
}

void Load_Code_Offset()
{
    const QString stored = settings::keys::Code_Offset.get().trimmed();
    bool ok = false;
    const int v = stored.toInt(&ok);
    if (ok && v >= 0 && v <= 999) {
        g_offset = v;
        return;
    }
    const int found = db::Layer::global().connectionCount() >= 3 ? Detect_Code_Offset() : -1;
    if (found >= 0) {
        g_offset = found;
        settings::keys::Code_Offset.save(found); // from now on every base of this installation uses it
    } else {
        g_offset = 0;
    }
}

QString Node_Key(const char* prefix, int a) { return QLatin1String(prefix) + helpers::Num4(qint16(a)); }
QString Node_Key(const char* prefix, int a, int b) { return Node_Key(prefix, a) + helpers::Num4(qint16(b)); }
QString Node_Key(const char* prefix, int a, int b, int c) { return Node_Key(prefix, a, b) + helpers::Num4(qint16(c)); }

bool isPro(const QString& key) { return key.startsWith(QLatin1String("pro")); }
bool isSMenu(const QString& key) { return key.startsWith(QLatin1String("smn")); }
bool isMBase(const QString& key) { return key.startsWith(QLatin1String("mbl")); }
bool isMMenu(const QString& key) { return key.startsWith(QLatin1String("mmn")); }
bool isBl(const QString& key) { return key.startsWith(QLatin1String("blu")); }
bool isBB(const QString& key) { return key.startsWith(QLatin1String("bbl")); }

qint32 FIndex(const QString& key) { return key.mid(3, 4).toInt(); }

namespace {
// The dish bases' titles by table, as read at a count of the layer's openings.
struct BaseNames {
    quint64 opened = 0;
    bool read = false;
    QHash<QString, QString> byTable;
    QList<QPair<QString, QString>> ordered; // title and table, in the bases' order
};
BaseNames& baseNames()
{
    static BaseNames names;
    return names;
}
} // namespace

void Forget_Base_Names() { baseNames().read = false; }

namespace {
// What is kept, read when not yet this session; false when it could not be read.
bool baseNamesRead()
{
    // Read once a session (every costing asks it): a base is added, renamed or dropped
    // through the recipes, which forget what is kept, and a change on another workstation
    // is told by the server.
    BaseNames& names = baseNames();
    const quint64 opened = db::Layer::global().Opened_Count();
    if (names.read && names.opened == opened) return true;
    QHash<QString, QString> found;
    QList<QPair<QString, QString>> ordered;
    db::Select_DB(db::Base::DishCatalogue);
    const bool ok = db::Each_Row(QStringLiteral("SELECT \"BD_Table\", \"BD_Name\" FROM ") + db::Q(paths().Table_Bl_Bases) + db::engine::orderNatural(), {},
                                 [&](const db::engine::Cells& row) {
                                     const QString t = row.value(0).toString(), title = row.value(1).toString();
                                     ordered.append({title, t});
                                     if (!found.contains(t)) found.insert(t, title);
                                 });
    if (!ok) return false; // said by the layer; read again next time
    names.byTable = found;
    names.ordered = ordered;
    names.opened = opened;
    names.read = true;
    return true;
}
} // namespace

QString Base_Name_By_Table(const QString& table) { return baseNamesRead() ? baseNames().byTable.value(table) : QString(); }

QList<QPair<QString, QString>> Base_Titles() { return baseNamesRead() ? baseNames().ordered : QList<QPair<QString, QString>>{}; }

} // namespace recipe
