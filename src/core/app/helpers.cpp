/*
 * Converts between text and the numbers, codes, month names and product names the program handles.
 * Two families of number readers stand side by side: Num_Text, Fixed_Text and Text_Num follow the
 * current locale, while Typed_Num takes a comma or a point whatever the locale is. The readers
 * report failure through ok and return 0 with it, so a caller that must tell a real 0 from bad
 * text has to pass ok.
 */
#include "core/app/helpers.h"

#include <charconv>
#include <cmath>
#include "core/app/texts.h"

#include "core/app/prompts.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace helpers {

// The length counts the minus sign: -5 gives "00-5", and -1000 has five characters and is refused.
QString Num4(qint16 n)
{
    const QString t = QString::number(n);
    switch (t.size()) {
    case 1: return QStringLiteral("000") + t;
    case 2: return QStringLiteral("00") + t;
    case 3: return QStringLiteral("0") + t;
    case 4: return t;
    default:
        prompts::message(QStringLiteral("Невозможно обработать данное число: ") + t + QChar(13) +
                             QStringLiteral("Длина больше 4"),
                         QString::fromUtf8(texts::MainTitle), prompts::Icon::Critical, prompts::Ok);
        return {};
    }
}

namespace {
qint16 keyPart(const QString& part)
{
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    if (!ok) return 0;
    return static_cast<qint16>(qRound(v));
}
} // namespace

// Characters are counted from 0, so "blu00030012" yields "0003" here and "0012" in Key_Num_End. A
// part that is no number counts as 0.
qint16 Key_Num_Mid(const QString& key)
{
    if (key.isEmpty() || key == QLatin1String("0")) return 0;
    return keyPart(key.mid(3, 4));
}

qint16 Key_Num_End(const QString& key)
{
    if (key.isEmpty()) return 0;
    return keyPart(key.right(4));
}

double Sum_Out(const QString& text, bool* ok)
{
    if (ok) *ok = true;
    if (text.isEmpty()) return 0;
    static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
    double sum = 0;
    for (const QString& part : text.split(sep)) {
        bool partOk = false;
        const double v = Text_Num(part, &partOk);
        if (!partOk) {
            // One bad part voids the whole sum, with no partial result: "150/x" gives 0, and so
            // does "150/", whose last part is empty.
            if (ok) *ok = false;
            return 0;
        }
        sum += v;
    }
    return sum;
}

QString Date_Str(const QVariant& month, bool capital, bool genitive)
{
    static const char* const nominative[] = {"январь", "февраль", "март", "апрель", "май", "июнь",
                                             "июль", "август", "сентябрь", "октябрь", "ноябрь", "декабрь"};
    static const char* const genitiveNames[] = {"января", "февраля", "марта", "апреля", "мая", "июня",
                                                "июля", "августа", "сентября", "октября", "ноября", "декабря"};
    bool ok = false;
    int m = 0;
    if (month.typeId() == QMetaType::QString) {
        const double v = month.toString().trimmed().toDouble(&ok);
        m = ok ? qRound(v) : 0;
    } else {
        // Fractions are rounded before the range check, so 2.6 names March.
        m = qRound(month.toDouble(&ok));
    }
    if (!ok || m < 1 || m > 12) return {};
    QString name = QString::fromUtf8(genitive ? genitiveNames[m - 1] : nominative[m - 1]);
    if (capital) name[0] = name[0].toUpper();
    return name;
}

bool Key_Num(qint32 code)
{
    // Control codes pass, so Backspace (8) and Enter (13) keep working in the box.
    if (code < 27) return true;
    // The bound comes first because a QChar holds only 16 bits.
    return code <= 0xFFFF && QStringLiteral("0123456789,").contains(QChar(code));
}

QString Num_Text(double v)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // The shortest digits that read back as the same double, so 0.1 does not grow a tail.
    return loc.toString(v, 'g', QLocale::FloatingPointShortest);
}

double Text_Num(const QString& text, bool* ok)
{
    bool good = false;
    const double v = QLocale().toDouble(text.trimmed(), &good);
    if (ok) *ok = good;
    return good ? v : 0;
}

QString Fixed_Text(double v, int decimals)
{
    // QString::number always writes a point, which is then swapped for the locale's sign: 3.5 with
    // two decimals becomes "3,50" under a decimal comma.
    QString t = QString::number(v, 'f', decimals);
    t.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return t;
}

namespace {
// The plain decimal a cell or a box mostly holds ("120", "53,5", "-0.04"), read without a
// copy of the text; anything else goes the general way.
bool plainNumber(QStringView t, double* v)
{
    // Longer texts are left to the general way, which keeps every write below inside the buffer.
    char buf[40];
    if (t.isEmpty() || t.size() >= qsizetype(sizeof buf)) return false;
    int n = 0, separators = 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') buf[n++] = char(u);
        else if (u == u',' || u == u'.') buf[n++] = '.', ++separators;
        else if (u == u'-' && n == 0) buf[n++] = '-';
        else return false;
    }
    if (separators > 1) return false;
    // from_chars ignores the locale and knows only the point, hence the comma stored as one above.
    // The whole buffer must be consumed.
    const auto r = std::from_chars(buf, buf + n, *v);
    return r.ec == std::errc() && r.ptr == buf + n;
}
} // namespace

double Typed_Num(const QString& text, bool* ok)
{
    double fast = 0;
    if (plainNumber(QStringView(text).trimmed(), &fast) && std::isfinite(fast)) {
        if (ok) *ok = true;
        return fast;
    }
    // Reached by forms the quick reader declines, such as "1e3", which gives 1000.
    QString t = text.trimmed();
    const int separators = int(t.count(QLatin1Char(',')) + t.count(QLatin1Char('.')));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    // Two separators are refused, not taken for grouping: "1,234.5" is no number here.
    const double v = separators <= 1 && !t.isEmpty() ? t.toDouble(&good) : 0;
    good = good && std::isfinite(v);
    if (ok) *ok = good;
    return good ? v : 0;
}

QString Typed_Shown(const QString& text)
{
    bool ok = false;
    Typed_Num(text, &ok);
    if (!ok) return text;
    // Edits the typed text and does not reformat the value, so the closing zero of 29.90 survives.
    QString t = text.trimmed();
    t.replace(QLatin1Char('.'), QLocale().decimalPoint());
    t.replace(QLatin1Char(','), QLocale().decimalPoint());
    return t;
}

QString Folded_Name(const QString& name)
{
    // Folding comes first, so a capital Ё is already small when the single replacement runs.
    QString s = name.simplified().toCaseFolded();
    s.replace(QChar(0x0451), QChar(0x0435)); // ё as е
    return s;
}

int Code_Number(const QVariant& kod, bool* ok)
{
    bool numeric = false;
    int code = 0;
    if (kod.typeId() == QMetaType::Int || kod.typeId() == QMetaType::LongLong) {
        numeric = true;
        code = kod.toInt();
    } else if (kod.typeId() == QMetaType::QString) {
        // Reads the string inside the variant without copying it; the type check above makes the
        // cast valid.
        code = QStringView(*static_cast<const QString*>(kod.constData())).trimmed().toInt(&numeric);
    } else {
        code = kod.toString().trimmed().toInt(&numeric);
    }
    if (ok) *ok = numeric;
    return code;
}

} // namespace helpers
