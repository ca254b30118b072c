/*
 * Reads Jet 3 and Jet 4 databases from a read-only memory map and turns their rows into typed
 * values. open() has to succeed first, because it sets the page size, page count and Layout that
 * the other steps rely on. catalog() reads the table defined on page 2 through table() and rows(),
 * and a caller uses the same two on the entries it returns. rows() gathers a table's pages,
 * follows moved rows and gives each row to crack(), which finds the bytes of a column and passes
 * them to decode() or calculated(). Failure is a false result with the reason in *why.
 */
#include "jet_reader.h"

#include "core/costing/recipe_coding.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

namespace {

// Built byte by byte, so p needs no alignment and the host's byte order plays no part: the bytes
// 34 12 give 0x1234. Nothing is checked here; the caller must know that the bytes are inside its
// buffer.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
// Goes from the highest byte down, so that p[0] ends up lowest. The sum is built unsigned because
// shifting into the sign bit of a signed value is not portable.
int64_t i64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return int64_t(v);
}
// Copied with memcpy because the map promises no alignment for a double, and reading through a
// cast pointer would break the aliasing rules.
double f64(const uint8_t* p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}
float f32(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

std::string num(int64_t v) { return std::to_string(v); }

// Where the two page formats keep what the reader needs.
struct Layout {
    int rowCount;      // data page: the number of rows; the row offsets follow it
    // Byte offsets into the joined definition. tdefFirst is where the real index entries begin;
    // the column entries come straight after them.
    int tdefRows, tdefCounter, tdefVarCols, tdefCols, tdefIndexes, tdefRealIndexes, tdefUsageMap, tdefFirst;
    // A size, not an offset: table() multiplies it by the number of real indexes to skip to the
    // columns.
    int realIndexEntry; // per real index before the columns
    int columnEntry;
    // Offsets inside one column entry of columnEntry bytes. A colExtFlags of -1 says that the
    // format has no such byte, and table() then takes the flags as 0.
    int colNumber, colVarIndex, colFlags, colExtFlags, colFixedOffset, colLength, colPrecision, colScale;
    int nameLength; // bytes of a name's length
    // The size of one key block, the bytes to skip before its ten key slots, and the offset of its
    // flag byte.
    int realIndexBlock, realIndexSkip, realIndexFlags;
    // The size of one logical index entry, then the offsets in it of the real index number and of
    // the type byte.
    int indexInfo, indexInfoData, indexInfoType;
    int fixedData; // where a row's fixed values start (after its column count)
};

// Filled by position, so the values must keep the order in which Layout declares its members. A
// member added in the middle shifts everything behind it in both tables without any error from the
// compiler.
const Layout Jet3{8,  12, 16, 23, 25, 27, 31, 35, 43, 8,  18, 1,  3, 13, -1, 14, 16, 11, 12,
                  1,  39, 0,  38, 20, 4,  19, 1};
const Layout Jet4{12, 16, 20, 43, 45, 47, 51, 55, 63, 12, 25, 5,  7, 15, 16, 21, 23, 11, 12,
                  2,  52, 4,  46, 28, 8,  23, 2};

// Days since 30.12.1899 as a calendar date and time; the fraction is the time of day,
// counted forward from midnight even before 1899 (the sign belongs to the day only).
std::string jetDate(double v)
{
    // Some 8,200 years either way. NaN, infinity or a huge number would make the conversions to
    // integers below undefined. The empty string tells decode() to refuse the value.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return {};
    // For -1.25 the whole part is -1 and the rest 0.25 gives 21600 seconds, so the result is
    // 1899-12-29 06:00:00 and not 18:00 of the day before.
    double whole = std::trunc(v);
    long long secs = std::llround(std::fabs(v - whole) * 86400.0);
    long long day = static_cast<long long>(whole);
    // Rounding can reach a full day: 1.999999999 gives 86400 seconds, which would print as
    // 24:00:00. It becomes midnight of the next day instead.
    if (secs >= 86400) {
        secs -= 86400;
        ++day;
    }
    // Civil date from a day number (days since 1970-01-01), proleptic Gregorian.
    long long z = day - 25569 + 719468;
    // 400 Gregorian years are 146097 days. z counts from 1 March of year 0, and the shift by
    // 146096 makes the division round down for days before that, where C++ would round towards
    // zero.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Year within the 400-year block, with the leap days taken out before dividing by 365. Day 0
    // gives z = 693899, era 4, doe 109511 and yoe 299, hence 1899.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, which puts the leap day at the end of the year. Day 0 has doy
    // 304, so mp is 9, d is 30 and m is 12: 30 December.
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so their calendar year is one higher.
    if (m <= 2) ++y;
    char out[40];
    std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, secs / 3600, secs / 60 % 60, secs % 60);
    return out;
}

// The exact decimal text of a Decimal value: a sign byte, then 16 bytes as four
// little-endian 32-bit words, the most significant first.
std::string decimalText(const uint8_t* p, int scale)
{
    uint32_t w[4];
    for (int k = 0; k < 4; ++k) w[k] = u32(p + 1 + 4 * k);
    std::string digits;
    // Divides the 128-bit number by ten until nothing is left, taking one digit a round from the
    // lowest up. The loop runs at least once, so zero still yields the digit 0.
    for (;;) {
        bool zero = true;
        uint64_t rem = 0;
        for (int k = 0; k < 4; ++k) {
            // The remainder of the higher word goes in front of the next one. It is below 10, so
            // the quotient fits into 32 bits again.
            const uint64_t cur = (rem << 32) | w[k];
            w[k] = uint32_t(cur / 10);
            rem = cur % 10;
            if (w[k]) zero = false;
        }
        digits.push_back(char('0' + rem));
        if (zero) break;
    }
    while (int(digits.size()) <= scale) digits.push_back('0');
    // The padding above leaves at least one digit before the point: 5 with scale 2 becomes "500"
    // while reversed, then "005", then "0.05".
    std::reverse(digits.begin(), digits.end());
    if (scale > 0) digits.insert(digits.size() - size_t(scale), 1, '.');
    // A zero with its sign byte set is written without the minus, so that "-0.00" never appears.
    const bool negative = p[0] != 0 && digits.find_first_not_of("0.") != std::string::npos;
    return (negative ? "-" : "") + digits;
}

// Reads exactly n bytes; the caller has to check the length first, as decode() does.
bool allDigits(const uint8_t* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

int64_t digitsValue(const uint8_t* p, int n)
{
    int64_t v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

} // namespace

struct Reader::Impl {
    // Both the descriptor and the map belong to this object and are released in the destructor.
    int fd = -1;
    const uint8_t* map = nullptr;
    size_t size = 0;
    bool jet3 = false;
    // These defaults are those of Jet 4. open() replaces the page size and L together, and they
    // must stay a pair: the offsets in a Layout hold for its own page size only.
    uint32_t pageSize = 4096;
    uint32_t pages = 0;
    const Layout* L = &Jet4;
    // Grows with each undecodable byte that text() meets, in names as well as in values, over the
    // life of the reader.
    int64_t replaced = 0;

    // Works after an open() that stopped halfway too: map is set only once mmap succeeded, and fd
    // stays negative if the file did not open.
    ~Impl()
    {
        if (map) ::munmap(const_cast<uint8_t*>(map), size);
        if (fd >= 0) ::close(fd);
    }

    // Page numbers come from the file itself, so callers have to test for null. The number is
    // widened before the multiplication; in 32 bits the offset would wrap at 4 GB.
    const uint8_t* page(uint32_t n) const { return n < pages ? map + size_t(n) * pageSize : nullptr; }

    // The data pages of the whole file by the table definition each names as its owner,
    // made on first use: rows the usage map of a table does not reach still belong to it.
    std::vector<std::pair<uint32_t, uint32_t>> owners; // (owner, page), sorted
    // A flag of its own, because an empty list is a valid result and must not cause a second pass
    // over the file.
    bool ownersMade = false;
    const std::vector<std::pair<uint32_t, uint32_t>>& ownerIndex()
    {
        if (!ownersMade) {
            ownersMade = true;
            for (uint32_t pg = 1; pg < pages; ++pg) {
                const uint8_t* p = page(pg);
                // Data pages that hold long values carry "LVAL" where others name their owner.
                // Read as a number it would pass for a table's page.
                if (p[0] == 0x01 && std::memcmp(p + 4, "LVAL", 4) != 0) owners.push_back({u32(p + 4), pg});
            }
            // rows() finds the pages of one owner by binary search, which needs this order.
            std::sort(owners.begin(), owners.end());
        }
        return owners;
    }

    // A row of a data page: its bytes without the flags of its offset; false when the
    // page or the row is not there or its extent does not fit the page.
    bool rowExtent(const uint8_t* p, uint32_t row, uint32_t* start, uint32_t* end, uint16_t* flags) const
    {
        // The count is whatever the page says. The row's offset is read only after the whole
        // directory is known to fit and the row to be in it.
        const uint32_t count = u16(p + L->rowCount);
        const uint32_t dirEnd = uint32_t(L->rowCount) + 2 + 2 * count;
        if (row >= count || dirEnd > pageSize) return false;
        // The low 13 bits are the offset, the top three are flags. Rows fill the page from its
        // end: with offsets 4000 and 3900 on a 4096-byte page, row 0 is 4000 to 4096 and row 1 is
        // 3900 to 4000. So a row ends where the one before it starts.
        const uint16_t raw = u16(p + L->rowCount + 2 + 2 * row);
        *flags = raw & 0xe000;
        *start = raw & 0x1fff;
        *end = row == 0 ? pageSize : (u16(p + L->rowCount + 2 * row) & 0x1fff);
        // An empty extent passes; callers that need bytes compare start and end themselves.
        return *start >= dirEnd && *start <= *end && *end <= pageSize;
    }

    QString text(const uint8_t* b, size_t len)
    {
        if (jet3) {
            // Windows-1251, whose one byte without a character (0x98) shows as U+FFFD, counted.
            QString s(qsizetype(len), Qt::Uninitialized);
            for (size_t i = 0; i < len; ++i) {
                if (b[i] == 0x98) {
                    s[qsizetype(i)] = QChar::ReplacementCharacter;
                    ++replaced;
                } else {
                    s[qsizetype(i)] = recipe::cp1251Char(b[i]);
                }
            }
            return s;
        }
        // In Jet 4 the bytes FF FE at the start mark compression. FF FE 41 42 00 10 04 reads as
        // "AB", then a switch, then the one unit 0x0410.
        if (len >= 2 && b[0] == 0xff && b[1] == 0xfe) {
            // Compressed: one byte a character (high byte zero) until a zero byte switches
            // to two, and back.
            std::u16string units;
            units.reserve(len);
            bool compressed = true;
            size_t i = 2;
            while (i < len) {
                // A zero in the place of a low byte switches back as well, so this test comes
                // before both kinds of reading.
                if (b[i] == 0) {
                    compressed = !compressed;
                    ++i;
                } else if (compressed) {
                    units.push_back(char16_t(b[i++]));
                } else if (i + 1 < len) {
                    units.push_back(char16_t(b[i] | (b[i + 1] << 8)));
                    i += 2;
                } else {
                    // A single byte left in two-byte mode cannot form a character and is dropped.
                    break;
                }
            }
            return QString::fromUtf16(units.data(), qsizetype(units.size()));
        }
        // Plain UTF-16, little-endian. The byte left over from an odd length is ignored.
        std::u16string units(len / 2, u'\0');
        for (size_t i = 0; i + 1 < len; i += 2) units[i / 2] = char16_t(b[i] | (b[i + 1] << 8));
        return QString::fromUtf16(units.data(), qsizetype(units.size()));
    }

    // Reads a length and then that many bytes at *pos, and moves *pos behind them. It only ever
    // clears *ok, so the caller sets it to true beforehand; after a failure *pos is of no further
    // use.
    QString name(const std::vector<uint8_t>& t, size_t* pos, bool* ok)
    {
        if (*pos + size_t(L->nameLength) > t.size()) return *ok = false, QString();
        const size_t n = L->nameLength == 1 ? t[*pos] : u16(&t[*pos]);
        *pos += size_t(L->nameLength);
        if (*pos + n > t.size()) return *ok = false, QString();
        QString s;
        if (jet3) s = text(&t[*pos], n);
        else {
            // Not passed to text(), which would take a leading FF FE for the mark of compressed
            // text.
            std::u16string units(n / 2, u'\0');
            for (size_t i = 0; i + 1 < n; i += 2) units[i / 2] = char16_t(t[*pos + i] | (t[*pos + i + 1] << 8));
            s = QString::fromUtf16(units.data(), qsizetype(units.size()));
        }
        *pos += n;
        return s;
    }

    // A table definition and the pages it continues on, joined.
    bool definition(uint32_t first, std::vector<uint8_t>* out, std::string* why)
    {
        out->clear();
        if (first == 0) return *why = "описание таблицы указано на странице 0", false;
        // Pages already visited. Without it a chain that points back to itself would never end and
        // the buffer would grow without limit.
        std::set<uint32_t> seen;
        uint32_t pg = first;
        while (pg) {
            if (!seen.insert(pg).second) return *why = "описание таблицы ссылается само на себя (страница " + num(pg) + ")", false;
            const uint8_t* p = page(pg);
            if (!p) return *why = "описание таблицы ссылается на страницу " + num(pg) + " за концом файла", false;
            if (p[0] != 0x02) return *why = "страница " + num(pg) + " не является описанием таблицы", false;
            // The first page is kept whole, so the tdef offsets count from its start; later pages
            // lose their 8-byte header. On success the result has at least one full page, which is
            // why table() can read the fixed counts without checking.
            if (out->empty()) out->assign(p, p + pageSize);
            else out->insert(out->end(), p + 8, p + pageSize);
            pg = u32(p + 4);
        }
        return true;
    }

    // The bytes of a long value (memo, OLE) from its 12-byte reference, on one page or a chain.
    bool longValue(const uint8_t* ref, size_t len, QByteArray* out, std::string* why)
    {
        out->clear();
        if (len == 0) return true;
        if (len < 12) return *why = "ссылка на длинное значение короче 12 байт", false;
        // The top two bits tell where the value is, the lower 30 give its length in bytes.
        const uint32_t head = u32(ref);
        const uint32_t kind = head & 0xc0000000u;
        const size_t length = head & 0x3fffffffu;
        // Checked before anything is reserved, so a damaged length cannot ask for up to 1 GB of
        // memory.
        if (length > size) return *why = "длинное значение больше самого файла", false;
        // The value follows its reference inside the row itself.
        if (kind == 0x80000000u) {
            if (12 + length > len) return *why = "длинное значение выходит за свою строку", false;
            out->append(reinterpret_cast<const char*>(ref + 12), qsizetype(length));
            return true;
        }
        // A page number in the upper 24 bits and a row number in the low 8: 0x00012305 is row 5 of
        // page 0x123.
        uint32_t pgRow = u32(ref + 4);
        // The whole value is one row of another page, with no pointer in front. That row may be
        // longer than the value, but not shorter.
        if (kind == 0x40000000u) {
            const uint8_t* p = page(pgRow >> 8);
            uint32_t s = 0, e = 0;
            uint16_t fl = 0;
            if (!p || p[0] != 0x01 || !rowExtent(p, pgRow & 0xff, &s, &e, &fl) || e - s < length)
                return *why = "не читается длинное значение на странице " + num(pgRow >> 8), false;
            out->append(reinterpret_cast<const char*>(p + s), qsizetype(length));
            return true;
        }
        if (kind != 0) return *why = "неизвестный вид длинного значения", false;
        // The rest is a chain: each piece starts with the 4-byte reference of the next. The set
        // keeps page and row together, since two pieces may lie on one page.
        std::set<uint32_t> seen;
        out->reserve(qsizetype(length));
        size_t remaining = length;
        while (remaining > 0) {
            if (!pgRow) return *why = "цепочка длинного значения обрывается", false;
            if (!seen.insert(pgRow).second) return *why = "цепочка длинного значения замкнута (страница " + num(pgRow >> 8) + ")", false;
            const uint8_t* p = page(pgRow >> 8);
            uint32_t s = 0, e = 0;
            uint16_t fl = 0;
            if (!p || p[0] != 0x01 || !rowExtent(p, pgRow & 0xff, &s, &e, &fl) || e - s < 4)
                return *why = "не читается длинное значение на странице " + num(pgRow >> 8), false;
            // The last piece may be longer than what is still needed. A piece without data adds
            // nothing, yet the loop ends, because no reference may come twice.
            const size_t chunk = std::min<size_t>(e - s - 4, remaining);
            out->append(reinterpret_cast<const char*>(p + s + 4), qsizetype(chunk));
            remaining -= chunk;
            pgRow = u32(p + s);
        }
        return true;
    }

    // Turns the stored bytes of one value into v according to type, which is passed apart from the
    // column because calculated() calls here with the type of the result.
    bool decode(const Column& c, uint8_t type, const uint8_t* b, size_t len, Value* v, std::string* why)
    {
        // The cases below chain on this with &&, so v is written only when enough bytes are there,
        // and *why is already set when they are not.
        auto need = [&](size_t n) {
            if (len >= n) return true;
            *why = "значение столбца " + c.name.toStdString() + " короче своего вида";
            return false;
        };
        switch (type) {
        // Only a calculated Yes/No comes here: its result is stored as a byte, not in the mask.
        case Boolean: return need(1) && (v->kind = Value::Int, v->i = b[0] != 0 ? 1 : 0, true);
        // Byte is unsigned; Integer and Long go through a signed type of their own width, so FF FF
        // as an Integer is -1 and not 65535.
        case Byte: return need(1) && (v->kind = Value::Int, v->i = b[0], true);
        case Integer: return need(2) && (v->kind = Value::Int, v->i = int16_t(u16(b)), true);
        case Long:
        case Complex: return need(4) && (v->kind = Value::Int, v->i = int32_t(u32(b)), true);
        case BigInt: return need(8) && (v->kind = Value::Int, v->i = i64(b), true);
        // A 64-bit count of ten-thousandths: 12345 becomes 1.2345.
        case Money: return need(8) && (v->kind = Value::Real, v->d = double(i64(b)) / 10000.0, true);
        case Float: return need(4) && (v->kind = Value::Real, v->d = f32(b), true);
        case Double: return need(8) && (v->kind = Value::Real, v->d = f64(b), true);
        case DateTime: {
            if (!need(8)) return false;
            const std::string t = jetDate(f64(b));
            if (t.empty()) return *why = "дата столбца " + c.name.toStdString() + " вне календаря", false;
            v->kind = Value::Text;
            v->bytes = QByteArray::fromStdString(t);
            return true;
        }
        case Text:
            v->kind = Value::Text;
            v->bytes = text(b, len).toUtf8();
            return true;
        // The row holds only a reference, so the bytes are fetched first and decoded after; a memo
        // uses the same text forms as a Text column, compression included.
        case Memo: {
            QByteArray raw;
            if (!longValue(b, len, &raw, why)) return *why = "столбец " + c.name.toStdString() + ": " + *why, false;
            v->kind = Value::Text;
            v->bytes = text(reinterpret_cast<const uint8_t*>(raw.constData()), size_t(raw.size())).toUtf8();
            return true;
        }
        case Ole: {
            if (!longValue(b, len, &v->bytes, why)) return *why = "столбец " + c.name.toStdString() + ": " + *why, false;
            v->kind = Value::Blob;
            return true;
        }
        case Guid: {
            if (!need(16)) return false;
            char t[40];
            // The first three groups are stored little-endian and the last eight bytes in order,
            // hence the mixed indexes. With braces and hyphens the text has 38 characters, which
            // fit with the closing zero.
            std::snprintf(t, sizeof t, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2], b[1],
                          b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
            v->kind = Value::Text;
            v->bytes = t;
            return true;
        }
        case Numeric: {
            if (!need(17)) return false;
            const std::string t = decimalText(b, c.scale);
            v->bytes = QByteArray::fromStdString(t);
            v->kind = Value::Text;
            // Whole numbers of up to 18 digits as integers, the rest as their exact text.
            if (c.scale == 0 && c.precision <= 18) {
                const size_t digits = t.size() - (t[0] == '-' ? 1 : 0);
                if (digits > size_t(std::max(c.precision, 1)))
                    return *why = "десятичное значение столбца " + c.name.toStdString() + " длиннее его точности", false;
                v->kind = Value::Int;
                v->i = std::stoll(t);
            }
            return true;
        }
        case ExtDateTime: {
            // 19 digits of days since 01.01.0001, ':', 12 digits of seconds and 7 of
            // ten-millionths of a second.
            if (!need(39) || !allDigits(b, 19) || b[19] != ':' || !allDigits(b + 20, 19))
                return *why = "дата столбца " + c.name.toStdString() + " записана не цифрами", false;
            const int64_t days = digitsValue(b, 19), secs = digitsValue(b + 20, 12), frac = digitsValue(b + 32, 7);
            // Day 3652058 is 31.12.9999, counted from 0 on 01.01.0001.
            if (days > 3652058 || secs >= 86400) return *why = "дата столбца " + c.name.toStdString() + " вне календаря", false;
            // The date from the day number, the time as stored (no rounding through a double).
            char hms[16];
            std::snprintf(hms, sizeof hms, "%02lld:%02lld:%02lld", static_cast<long long>(secs / 3600),
                          static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
            // 693593 days lie between 01.01.0001 and 30.12.1899, the day jetDate() counts from.
            // Its first 11 characters are the date and the space behind it; its own time is always
            // midnight here and is replaced.
            std::string t = jetDate(double(days - 693593)).substr(0, 11) + hms;
            // 5000000 becomes ".5000000" and then ".5". A zero fraction is left out, which also
            // guarantees that the trimming meets a digit other than zero.
            if (frac) {
                char f[16];
                std::snprintf(f, sizeof f, ".%07lld", static_cast<long long>(frac));
                std::string fs = f;
                while (fs.back() == '0') fs.pop_back();
                t += fs;
            }
            v->kind = Value::Text;
            v->bytes = QByteArray::fromStdString(t);
            return true;
        }
        // A type not known here keeps its raw bytes as a blob, so the row is still read and
        // nothing of the value is lost.
        default:
            v->kind = Value::Blob;
            v->bytes = QByteArray(reinterpret_cast<const char*>(b), qsizetype(len));
            return true;
        }
    }

    // Bytes a fixed value takes in the row. A calculated column uses its declared length, because
    // its value is wrapped in a header that the plain size of the type does not cover.
    int fixedSize(const Column& c) const
    {
        if (c.isCalculated()) return c.length;
        switch (c.type) {
        // The value is the column's bit in the row mask, so there are no bytes.
        case Boolean: return 0;
        case Byte: return 1;
        case Integer: return 2;
        case Long:
        case Complex:
        case Float: return 4;
        case Money:
        case Double:
        case DateTime:
        case BigInt: return 8;
        case Guid: return 16;
        case Numeric: return 17;
        case ExtDateTime: return 42;
        default: return c.length;
        }
    }

    // The stored result of a calculated column: 16 bytes, the length of the value, the
    // value; a Memo result keeps the same inside its long value.
    bool calculated(const Column& c, const uint8_t* raw, size_t size, Value* v, std::string* why)
    {
        const uint8_t type = c.valueType();
        QByteArray kept;
        // Exactly 12 bytes can only be a long-value reference, since a wrapped result needs 20
        // bytes for its header alone.
        if ((type == Memo || type == Text) && size == 12) {
            if (!longValue(raw, size, &kept, why)) return *why = "столбец " + c.name.toStdString() + ": " + *why, false;
            // raw now points into kept, which therefore has to live until the end of the method.
            raw = reinterpret_cast<const uint8_t*>(kept.constData());
            size = size_t(kept.size());
        }
        // The length is widened before 20 is added, so a damaged one near 4 GB cannot wrap round
        // and pass on a 64-bit build.
        if (size < 20 || 20 + size_t(u32(raw + 16)) > size)
            return *why = "вычисляемое значение столбца " + c.name.toStdString() + " повреждено", false;
        const size_t len = u32(raw + 16);
        const uint8_t* b = raw + 20;
        if (len == 0) return true; // a result that is NULL
        switch (type) {
        case Boolean:
            v->kind = Value::Int;
            v->i = b[0] != 0 ? 1 : 0;
            return true;
        // Done here and not through decode(), whose Memo case would take these bytes for a
        // reference to a long value.
        case Text:
        case Memo:
            v->kind = Value::Text;
            v->bytes = text(b, len).toUtf8();
            return true;
        case Byte:
        case Integer:
        case Long:
        case BigInt: {
            // Whole results may be kept shorter than their kind: sign-extend what is there.
            uint64_t x = 0;
            const size_t n = std::min<size_t>(len, 8);
            for (size_t i = 0; i < n; ++i) x |= uint64_t(b[i]) << (8 * i);
            // The single byte FE as a Long gives x = 0xFE, and with the upper bits filled -2. With
            // n at 8 the shift would be by 64 bits, which is undefined, hence the test. n is at
            // least 1, as an empty result has returned above.
            if (n < 8 && (b[n - 1] & 0x80)) x |= ~uint64_t(0) << (8 * n);
            v->kind = Value::Int;
            // Byte is the unsigned one, so it skips the sign extension: FE stays 254.
            v->i = type == Byte ? int64_t(b[0]) : int64_t(x);
            return true;
        }
        case Numeric: {
            // Length, scale, sign, then the digits: the first word alone, the rest in eights.
            if (len < 4) return *why = "вычисляемое значение столбца " + c.name.toStdString() + " повреждено", false;
            const int total = int16_t(u16(b));
            // The stated total covers scale, sign and digits; when it is not positive the length
            // of the value stands in for it. The digits are cut to whole 4-byte words, 16 bytes at
            // most: a total of 14 leaves 12.
            size_t n = size_t(total > 0 ? total : int(len) - 2) - 2;
            n = std::min<size_t>(n / 4 * 4, 16);
            if (4 + n > len) return *why = "вычисляемое значение столбца " + c.name.toStdString() + " повреждено", false;
            std::vector<uint8_t> big(b + 4, b + 4 + n);
            size_t at = 0;
            // A length of 4 or 12 has one single word in front. With 12 bytes the first 4 are
            // turned round, then the other 8, and big holds the number with its highest byte
            // first.
            if (n % 8) {
                std::reverse(big.begin(), big.begin() + 4);
                at = 4;
            }
            for (; at < n; at += 8) std::reverse(big.begin() + long(at), big.begin() + long(at) + 8);
            uint8_t value[17] = {};
            value[0] = b[3];
            // Back to four little-endian words, the most significant first.
            std::vector<uint8_t> be(16 - n, 0);
            be.insert(be.end(), big.begin(), big.end());
            for (int w = 0; w < 4; ++w)
                for (int k = 0; k < 4; ++k) value[1 + 4 * w + k] = be[size_t(4 * w + 3 - k)];
            v->kind = Value::Text;
            // The scale comes from the value itself, not from the column definition.
            v->bytes = QByteArray::fromStdString(decimalText(value, b[2]));
            return true;
        }
        // The other kinds are stored inside the wrapper just as in a plain column.
        default: return decode(c, type, b, len, v, why);
        }
    }

    // The values of one row (bytes b, len long) in column order.
    bool crack(const TableDef& t, const uint8_t* b, size_t len, std::vector<Value>* out, std::string* why)
    {
        // A row is laid out as column count, fixed values, variable values, table of offsets and,
        // at the very end, the mask. The method therefore works from both ends and checks that
        // they do not cross.
        const size_t countSize = jet3 ? 1 : 2;
        if (len < countSize + 1) return *why = "строка короче своего заголовка", false;
        const size_t cols = jet3 ? b[0] : u16(b);
        const size_t nullBytes = (cols + 7) / 8;
        if (countSize + nullBytes > len) return *why = "маска пустых значений не помещается в строку", false;
        const uint8_t* mask = b + len - nullBytes;
        // A set bit means that the value is there. A column whose number is beyond the row's own
        // count is absent, so a row with fewer columns than the definition reads as NULL in the
        // rest.
        auto present = [&](int number) { return size_t(number) < cols && (mask[number / 8] >> (number % 8)) & 1; };

        // The table of variable-length offsets, read once a variable value is there.
        std::vector<uint32_t> offsets;
        size_t varTableStart = len - nullBytes;
        // Read on demand: a row whose present values are all fixed is never refused over its
        // offset table.
        bool offsetsRead = false;
        auto readOffsets = [&]() -> bool {
            offsetsRead = true;
            if (!jet3) {
                if (len < nullBytes + 2 + countSize) return false;
                // Jet 4, going back from the mask: the count, then count + 1 offsets of two bytes
                // in reverse order. The extra one is the end of the last value.
                const size_t numVar = u16(b + len - nullBytes - 2);
                if (len < nullBytes + 4 + 2 * numVar + countSize) return false;
                offsets.resize(numVar + 1);
                for (size_t k = 0; k <= numVar; ++k) offsets[k] = u16(b + len - nullBytes - 4 - 2 * k);
                varTableStart = len - nullBytes - 4 - 2 * numVar;
                return true;
            }
            // Jet 3: one byte an offset, and a table of where the offsets pass 256.
            if (len < nullBytes + 1 + countSize) return false;
            // The index of the last byte of the row. Going back from the mask come the count, the
            // jump bytes, and then the offsets, the first at colOffset.
            const size_t rowEnd = len - 1;
            const size_t numVar = b[rowEnd - nullBytes];
            size_t numJumps = (len - 1) / 256;
            if (rowEnd < nullBytes + numJumps + 1) return false;
            const size_t colOffset = rowEnd - nullBytes - numJumps - 1;
            if (colOffset < numVar + countSize) return false;
            // A last jump that no offset needs is a dummy: it keeps its byte (the offsets stay
            // where they are) and is not counted.
            if (numJumps > 0 && (colOffset - numVar) / 256 < numJumps) --numJumps;
            offsets.resize(numVar + 1);
            size_t jumps = 0;
            for (size_t k = 0; k <= numVar; ++k) {
                while (jumps < numJumps && k == b[rowEnd - nullBytes - jumps - 1]) ++jumps;
                if (colOffset < k) return false;
                // A jump byte names the offset from which another 256 is added: a stored 10 after
                // one jump means 266. The jumps carry over from one k to the next, so the offsets
                // must be read in rising order.
                offsets[k] = uint32_t(b[colOffset - k] + jumps * 256);
            }
            varTableStart = colOffset - numVar;
            return true;
        };

        // Starts each row from fresh values, as the caller passes the same vector again and again
        // and a skipped column must not show the value of the row before.
        out->assign(t.columns.size(), Value{});
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const Column& c = t.columns[i];
            Value& v = (*out)[i];
            // For a plain Yes/No the mask bit is the value itself, so it must be handled before
            // the test for absence: a clear bit is "no", not NULL.
            if (c.type == Boolean && !c.isCalculated()) {
                v.kind = Value::Int;
                v.i = present(c.number) ? 1 : 0;
                continue;
            }
            if (!present(c.number)) continue;
            const uint8_t* data = nullptr;
            size_t size = 0;
            if (c.isFixed()) {
                // The stored offset counts from the first fixed value, behind the column count.
                const size_t at = size_t(L->fixedData) + size_t(c.fixedOffset);
                size = size_t(fixedSize(c));
                if (at + size > len - nullBytes)
                    return *why = "значение столбца " + c.name.toStdString() + " выходит за строку", false;
                data = b + at;
            } else {
                if (!offsetsRead && !readOffsets()) return *why = "таблица смещений строки повреждена", false;
                // A value needs its own offset and the next one as its end. The row may hold fewer
                // variable values than the definition knows.
                if (size_t(c.varIndex) + 1 >= offsets.size())
                    return *why = "в строке нет места для столбца " + c.name.toStdString(), false;
                const uint32_t s = offsets[size_t(c.varIndex)], e = offsets[size_t(c.varIndex) + 1];
                // Keeps the value behind the column count and before the offset table. Equal
                // offsets are allowed and give an empty value, which is not NULL.
                if (s < countSize || s > e || e > varTableStart)
                    return *why = "значение столбца " + c.name.toStdString() + " выходит за строку", false;
                data = b + s;
                size = e - s;
            }
            if (c.isCalculated()) {
                if (!calculated(c, data, size, &v, why)) return false;
                continue;
            }
            if (!decode(c, c.type, data, size, &v, why)) return false;
        }
        return true;
    }
};

Reader::Reader() : d(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

bool Reader::isJet3() const { return d->jet3; }
uint32_t Reader::pageCount() const { return d->pages; }
int64_t Reader::replacedCharacters() const { return d->replaced; }

// One call per Reader, as the destructor releases a single descriptor and a single map. What a
// failed call has already acquired is left to the destructor.
bool Reader::open(const std::string& path, std::string* why)
{
    d->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (d->fd < 0) return *why = std::strerror(errno), false;
    struct stat st {};
    if (::fstat(d->fd, &st) != 0 || !S_ISREG(st.st_mode)) return *why = "не является файлом", false;
    d->size = size_t(st.st_size);
    // Enough for the signature and for the version byte at 0x14, both of which are read before the
    // page size is known.
    if (d->size < 0x20) return *why = "не является базой Jet (.mdb)", false;
    void* m = ::mmap(nullptr, d->size, PROT_READ, MAP_PRIVATE, d->fd, 0);
    if (m == MAP_FAILED) return *why = std::strerror(errno), false;
    d->map = static_cast<const uint8_t*>(m);
    const uint8_t* h = d->map;
    if (std::memcmp(h + 4, "Standard Jet DB", 15) != 0 && std::memcmp(h + 4, "Standard ACE DB", 15) != 0)
        return *why = "не является базой Jet (.mdb)", false;
    d->jet3 = h[0x14] == 0;
    d->pageSize = d->jet3 ? 2048 : 4096;
    d->L = d->jet3 ? &Jet3 : &Jet4;
    if (d->size % d->pageSize != 0 || d->size < 2 * size_t(d->pageSize))
        return *why = "файл усечён (" + num(int64_t(d->size)) + " байт, не целое число страниц по " + num(d->pageSize) + " байт)", false;
    // References keep a page number in 24 bits, so pages beyond that could not be addressed
    // anyway.
    d->pages = uint32_t(std::min<size_t>(d->size / d->pageSize, 0xffffffu));
    return true;
}

// The definition is a run of sections without a directory: real index entries, columns, column
// names, key blocks, logical indexes, index names. pos moves through them in that order, so a
// section must be stepped over completely even if its content is not needed.
bool Reader::table(const CatalogEntry& entry, TableDef* def, std::string* why)
{
    const Layout& L = *d->L;
    std::vector<uint8_t> t;
    if (!d->definition(entry.page, &t, why)) return false;
    auto fail = [&](const std::string& what) {
        *why = what;
        return false;
    };
    def->name = entry.name;
    def->page = entry.page;
    def->storedRows = u32(&t[size_t(L.tdefRows)]);
    def->nextCounter = int32_t(u32(&t[size_t(L.tdefCounter)]));
    def->varColumns = u16(&t[size_t(L.tdefVarCols)]);
    const size_t numCols = u16(&t[size_t(L.tdefCols)]);
    const size_t numIndexes = u32(&t[size_t(L.tdefIndexes)]);
    const size_t numReal = u32(&t[size_t(L.tdefRealIndexes)]);
    // Access allows 255 columns and 32 indexes; relationships add halves of their own. The
    // count of variable-length columns is the most the table ever had (deleted columns stay
    // in it): rows say how many they hold, and those are checked where they are read.
    if (numCols > 255 || numIndexes > 1000 || numReal > 1000)
        return fail("описание таблицы хранит невозможные числа столбцов или индексов");

    size_t pos = size_t(L.tdefFirst) + numReal * size_t(L.realIndexEntry);
    if (pos + numCols * size_t(L.columnEntry) > t.size()) return fail("описание столбцов не помещается в описание таблицы");
    def->columns.clear();
    for (size_t i = 0; i < numCols; ++i, pos += size_t(L.columnEntry)) {
        const uint8_t* c = &t[pos];
        Column col;
        col.type = c[0];
        col.number = u16(c + L.colNumber);
        col.varIndex = u16(c + L.colVarIndex);
        col.flags = c[L.colFlags];
        col.extFlags = L.colExtFlags >= 0 ? c[L.colExtFlags] : 0;
        col.fixedOffset = u16(c + L.colFixedOffset);
        col.length = u16(c + L.colLength);
        col.precision = c[L.colPrecision];
        col.scale = c[L.colScale];
        // A decimal here has at most 28 places; more points to a damaged definition.
        if (col.type == Numeric && col.scale > 28) return fail("столбец с невозможной точностью");
        def->columns.push_back(col);
    }
    bool ok = true;
    for (Column& col : def->columns) {
        // Names follow in the order of the column entries and carry no number, so the columns must
        // not be sorted before this loop is done.
        col.name = d->name(t, &pos, &ok);
        if (!ok) return fail("имена столбцов не помещаются в описание таблицы");
        if (col.name.trimmed().isEmpty()) return fail("столбец без имени");
        // Refuses lone surrogates and control characters, which point to damage rather than to a
        // real name.
        if (!QStringView(col.name).isValidUtf16() ||
            std::any_of(col.name.begin(), col.name.end(), [](QChar ch) { return ch.unicode() < 0x20; }))
            return fail("имя столбца из недопустимых знаков");
        // Compares with the columns before this one only, since the later ones have no name yet.
        // Names that differ just in case count as the same.
        for (const Column& other : def->columns) {
            if (&other == &col) break;
            if (other.name.compare(col.name, Qt::CaseInsensitive) == 0) return fail("два столбца с именем " + col.name.toStdString());
        }
    }
    // One element per real index: its key columns, then its flag byte.
    std::vector<std::pair<std::vector<std::pair<int, bool>>, uint8_t>> real(numReal);
    for (size_t r = 0; r < numReal; ++r, pos += size_t(L.realIndexBlock)) {
        if (pos + size_t(L.realIndexBlock) > t.size()) return fail("описание индексов не помещается в описание таблицы");
        const uint8_t* b = &t[pos + size_t(L.realIndexSkip)];
        for (int k = 0; k < 10; ++k) {
            const uint16_t colNum = u16(b + 3 * k);
            // There are always ten slots of three bytes, and a column number of 0xffff marks an
            // empty one. The third byte gives true when it is zero.
            if (colNum != 0xffff) real[r].first.push_back({colNum, b[3 * k + 2] == 0});
        }
        real[r].second = t[pos + size_t(L.realIndexFlags)];
    }
    std::vector<Index> logical(numIndexes);
    // The real index that each logical one uses. It is resolved below, after the names, and
    // several logical indexes may share one.
    std::vector<uint32_t> dataNumber(numIndexes);
    for (size_t i = 0; i < numIndexes; ++i, pos += size_t(L.indexInfo)) {
        if (pos + size_t(L.indexInfo) > t.size()) return fail("описание индексов не помещается в описание таблицы");
        dataNumber[i] = u32(&t[pos + size_t(L.indexInfoData)]);
        const uint8_t type = t[pos + size_t(L.indexInfoType)];
        logical[i].primaryKey = type == 1;
        logical[i].foreignKey = type == 2;
    }
    for (Index& ix : logical) {
        ix.name = d->name(t, &pos, &ok);
        if (!ok) return fail("имена индексов не помещаются в описание таблицы");
    }
    def->indexes.clear();
    for (size_t i = 0; i < numIndexes; ++i) {
        // Checked before either access to real, as the number comes straight from the file.
        if (dataNumber[i] >= numReal) return fail("индекс ссылается на несуществующее описание");
        logical[i].keys = real[dataNumber[i]].first;
        logical[i].unique = (real[dataNumber[i]].second & 0x01) != 0;
        def->indexes.push_back(logical[i]);
    }

    std::sort(def->columns.begin(), def->columns.end(), [](const Column& a, const Column& b) { return a.number < b.number; });
    // After sorting, equal numbers are neighbours. Two columns with one number would read the same
    // bit of the row mask.
    for (size_t i = 1; i < def->columns.size(); ++i)
        if (def->columns[i].number == def->columns[i - 1].number) return fail("два столбца с одним номером");

    // Required and AllowZeroLength, from the properties the catalogue keeps.
    const QByteArray& props = entry.properties;
    // Properties are extras: where a block does not parse, reading stops and the table is still
    // returned with what was found.
    if (props.size() > 4 && (props.startsWith("MR2") || props.startsWith("KKD"))) {
        const auto* p = reinterpret_cast<const uint8_t*>(props.constData());
        const size_t n = size_t(props.size());
        std::vector<QString> names;
        for (size_t at = 4; at + 6 <= n;) {
            const size_t chunk = u32(p + at);
            const uint16_t kind = u16(p + at + 4);
            // A chunk counts its own 6-byte header. A smaller length, zero above all, would keep
            // the loop at the same place.
            if (chunk < 6 || at + chunk > n) break;
            const uint8_t* c = p + at + 6;
            const size_t clen = chunk - 6;
            // The list of names that later chunks refer to by index, so a chunk of values is
            // readable only after this one.
            if (kind == 0x80) {
                names.clear();
                for (size_t k = 0; k + 2 <= clen;) {
                    const size_t l = u16(c + k);
                    if (k + 2 + l > clen) break;
                    names.push_back(d->text(c + k + 2, l));
                    k += 2 + l;
                }
            } else if (kind <= 0x02 && clen >= 6) {
                const size_t nameLen = u16(c + 4);
                if (6 + nameLen <= clen) {
                    const QString owner = d->text(c + 6, nameLen);
                    Column* col = nullptr;
                    for (Column& cc : def->columns)
                        if (cc.name == owner) col = &cc;
                    // Skipped when the owner is no column of this table. An entry has its length
                    // at 0, the value type at 3, the name index at 4, the value length at 6 and
                    // the value at 8.
                    for (size_t k = 6 + nameLen; col && k + 8 <= clen;) {
                        const size_t elen = u16(c + k);
                        if (elen < 8 || k + elen > clen) break;
                        const uint8_t dtype = c[k + 3];
                        const size_t nameIx = u16(c + k + 4);
                        const size_t vlen = u16(c + k + 6);
                        if (nameIx < names.size() && vlen >= 1 && k + 8 + vlen <= clen) {
                            const bool yes = c[k + 8] != 0;
                            if (dtype == Boolean && names[nameIx] == QLatin1String("Required")) col->required = yes;
                            if (dtype == Boolean && names[nameIx] == QLatin1String("AllowZeroLength")) col->allowZeroLength = yes;
                            if (dtype == Byte && names[nameIx] == QLatin1String("ResultType")) col->resultType = c[k + 8];
                        }
                        k += elen;
                    }
                }
            }
            at += chunk;
        }
    }
    return true;
}

// def must come from table() of the same reader. A sink that returns false ends the reading early,
// and that still counts as success.
bool Reader::rows(const TableDef& def, const RowSink& sink, std::string* why)
{
    const Layout& L = *d->L;
    std::vector<uint8_t> t;
    if (!d->definition(def.page, &t, why)) return false;

    // The pages the table owns, from its usage map: a row of a data page holding either
    // a bitmap of pages or the numbers of bitmap pages.
    const uint32_t mapRef = u32(&t[size_t(L.tdefUsageMap)]);
    const uint8_t* mp = d->page(mapRef >> 8);
    uint32_t ms = 0, me = 0;
    uint16_t mflags = 0;
    if (!mp || mp[0] != 0x01 || !d->rowExtent(mp, mapRef & 0xff, &ms, &me, &mflags) || me - ms < 1)
        return *why = "карта страниц таблицы не читается (страница " + std::to_string(mapRef >> 8) + ")", false;
    const uint8_t* map = mp + ms;
    const size_t mapLen = me - ms;
    std::vector<uint32_t> owned;
    // Adds the page of each set bit, counted from first with the lowest bit leading. A page beyond
    // the file makes it fail, so the pages in owned always exist.
    auto bits = [&](const uint8_t* bm, size_t len, uint64_t first) {
        for (size_t i = 0; i < len * 8; ++i)
            if (bm[i / 8] & (1 << (i % 8))) {
                const uint64_t pg = first + i;
                if (pg >= d->pages) return false;
                owned.push_back(uint32_t(pg));
            }
        return true;
    };
    // One bitmap in the row, behind the number of its first page: with first page 100 and the byte
    // 0x05, pages 100 and 102 belong to the table.
    if (map[0] == 0) {
        if (mapLen < 5 || !bits(map + 5, mapLen - 5, u32(map + 1)))
            return *why = "карта страниц таблицы указывает за конец файла", false;
    } else if (map[0] == 1) {
        // A bitmap page has a 4-byte header, so with 4096-byte pages it covers 32736 pages.
        const uint64_t perPage = uint64_t(d->pageSize - 4) * 8;
        std::set<uint32_t> seen;
        for (size_t k = 0; 1 + 4 * k + 4 <= mapLen; ++k) {
            const uint32_t bmPage = u32(map + 1 + 4 * k);
            // An empty entry means no pages in that stretch, but it still counts for k: entry 2
            // starts at page 65472 whether or not entry 1 is used.
            if (!bmPage) continue;
            const uint8_t* bp = d->page(bmPage);
            if (!bp || bp[0] != 0x05 || !seen.insert(bmPage).second || !bits(bp + 4, d->pageSize - 4, k * perPage))
                return *why = "карта страниц таблицы повреждена (страница " + std::to_string(bmPage) + ")", false;
        }
    } else {
        return *why = "карта страниц таблицы неизвестного вида", false;
    }
    // The search below needs sorted pages, and a page listed twice would deliver its rows twice.
    std::sort(owned.begin(), owned.end());
    owned.erase(std::unique(owned.begin(), owned.end()), owned.end());

    // Pages that name this table as their owner and hold live rows must all be on its map:
    // a map or a definition that lost them would pass fewer rows off as the whole table.
    const auto& index = d->ownerIndex();
    // Page 0 is the lowest possible second half, so this finds the first pair of this owner; the
    // loop ends at the next owner.
    for (auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(def.page, uint32_t(0)));
         it != index.end() && it->first == def.page; ++it) {
        if (std::binary_search(owned.begin(), owned.end(), it->second)) continue;
        const uint8_t* p = d->page(it->second);
        const uint32_t count = u16(p + L.rowCount);
        if (uint32_t(L.rowCount) + 2 + 2 * count > d->pageSize) continue;
        for (uint32_t r = 0; r < count; ++r) {
            uint32_t s = 0, e = 0;
            uint16_t flags = 0;
            // A row marked deleted is no loss. That includes the new place of a moved row, which
            // is reached through its pointer and not by itself.
            if (!(u16(p + L.rowCount + 2 + 2 * r) & 0x8000) && d->rowExtent(p, r, &s, &e, &flags) && e > s)
                return *why = "страница " + std::to_string(it->second) + " хранит строки таблицы, но её нет на карте страниц таблицы",
                       false;
        }
    }

    std::vector<Value> values;
    for (const uint32_t pg : owned) {
        const uint8_t* p = d->page(pg);
        // The map may still name pages the table gave back.
        if (!p || p[0] != 0x01 || u32(p + 4) != def.page) continue;
        const uint32_t count = u16(p + L.rowCount);
        if (uint32_t(L.rowCount) + 2 + 2 * count > d->pageSize)
            return *why = "страница " + std::to_string(pg) + " хранит невозможное число строк", false;
        for (uint32_t r = 0; r < count; ++r) {
            const uint16_t raw = u16(p + L.rowCount + 2 + 2 * r);
            if (raw & 0x8000) continue; // deleted
            const uint8_t* rp = p;
            uint32_t rpg = pg, row = r, s = 0, e = 0;
            uint16_t flags = 0;
            // Captures by reference, so after a move the message names the place where the damage
            // was met, not where the row began.
            auto bad = [&] {
                *why = "строка " + std::to_string(row) + " страницы " + std::to_string(rpg) + " повреждена";
                return false;
            };
            if (!d->rowExtent(rp, row, &s, &e, &flags)) return bad();
            // A row that moved keeps a pointer to where it went (and that row is marked deleted).
            for (int hop = 0; flags & 0x4000; ++hop) {
                // At most nine moves are followed, which also ends a circle of pointers. The
                // pointer itself needs 4 bytes.
                if (hop > 8 || e - s < 4) return bad();
                const uint32_t to = u32(rp + s);
                rpg = to >> 8;
                row = to & 0xff;
                rp = d->page(rpg);
                if (!rp || rp[0] != 0x01 || !d->rowExtent(rp, row, &s, &e, &flags)) return bad();
                // Only the mark of a further move matters from here on; the deleted mark of the
                // target is expected and must not drop the row.
                flags &= 0x4000;
            }
            if (e == s) return bad();
            std::string detail;
            if (!d->crack(def, rp + s, e - s, &values, &detail)) {
                *why = "строка " + std::to_string(row) + " страницы " + std::to_string(rpg) + ": " + detail;
                return false;
            }
            // values is reused for the next row, so the sink has to copy what it wants to keep.
            if (!sink(values)) return true;
        }
    }
    return true;
}

bool Reader::catalog(std::vector<CatalogEntry>* tables, std::vector<LinkedTable>* linked, std::string* why)
{
    tables->clear();
    linked->clear();
    // The catalogue is a table itself, defined on page 2.
    CatalogEntry self{QStringLiteral("MSysObjects"), 2, {}};
    TableDef def;
    if (!table(self, &def, why)) return false;
    // The position found also holds for the rows, because crack() returns values in the order of
    // def.columns. A column that is not there gives -1.
    auto column = [&](const char* name) {
        for (size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].name == QLatin1String(name)) return int(i);
        return -1;
    };
    const int id = column("Id"), name = column("Name"), type = column("Type"), flags = column("Flags"), props = column("LvProp"),
              database = column("Database"), connect = column("Connect"), foreign = column("ForeignName");
    // Only these four are indispensable. The others are tested for -1 where they are used.
    if (id < 0 || name < 0 || type < 0 || flags < 0) return *why = "в каталоге нет нужных столбцов", false;
    uint32_t read = 0;
    const bool whole = rows(def, [&](const std::vector<Value>& r) {
        // Counts rows of every kind, those skipped below included, because it is compared with the
        // stored row count at the end.
        ++read;
        const int64_t kind = r[size_t(type)].i;
        const int64_t fl = r[size_t(flags)].i;
        const QString n = QString::fromUtf8(r[size_t(name)].bytes);
        if (kind == 1 && !(uint32_t(fl) & 0x80000002u)) {
            CatalogEntry e;
            e.name = n;
            // The low 24 bits of the id are the page of the table's definition.
            e.page = uint32_t(r[size_t(id)].i) & 0x00ffffffu;
            if (props >= 0) e.properties = r[size_t(props)].bytes;
            tables->push_back(e);
        } else if (kind == 4 || kind == 6) {
            LinkedTable l{n, {}};
            if (database >= 0) l.source = QString::fromUtf8(r[size_t(database)].bytes);
            // The connection text is used only when no database is named.
            if (l.source.isEmpty() && connect >= 0) l.source = QString::fromUtf8(r[size_t(connect)].bytes);
            // The foreign name is added only when it differs from the local one, as in "stock.mdb
            // (Goods)".
            if (foreign >= 0 && !r[size_t(foreign)].bytes.isEmpty() && r[size_t(foreign)].bytes != n.toUtf8())
                l.source += QStringLiteral(" (") + QString::fromUtf8(r[size_t(foreign)].bytes) + QLatin1Char(')');
            linked->push_back(l);
        }
        return true;
    }, why);
    if (!whole) return false;
    // Too few rows would mean tables missing without notice, so the reading fails. More rows than
    // stored are accepted.
    if (read < def.storedRows) return *why = "каталог прочитан не весь (" + num(read) + " строк из " + num(def.storedRows) + ")", false;
    return true;
}

} // namespace jet
