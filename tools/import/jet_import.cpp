#include "jet_import.h"

#include "core/data/engine.h"
#include "core/data/schema.h"

// mdbtools.h wraps glib in its own extern "C" block; glib must come first for C++.
#include <glib.h>
#include <mdbtools.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jetimport {

namespace {

// ---------------------------------------------------------------- the half-written file

// The temporary target, removed by the signal handlers as well: an interrupted import
// leaves nothing behind.
char g_partPath[4096];

void removePart()
{
    if (g_partPath[0]) ::unlink(g_partPath);
}

extern "C" void onFatalSignal(int sig)
{
    removePart();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void watchSignals()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGSEGV, SIGBUS, SIGABRT, SIGFPE}) {
        struct sigaction sa {};
        sa.sa_handler = onFatalSignal;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

// ---------------------------------------------------------------- messages

struct Out {
    std::FILE* out;
    std::FILE* err;
    bool machine;

    int fail(int code, const std::string& text) const
    {
        std::fprintf(err, "%s%s\n", MessagePrefix, text.c_str());
        std::fflush(err);
        return code;
    }
    void warn(const std::string& text) const
    {
        std::fprintf(err, "%sпредупреждение: %s\n", MessagePrefix, text.c_str());
        std::fflush(err);
    }
};

std::string num(long long v) { return std::to_string(v); }

// The system's reasons in the users' words where they are common.
std::string reasonOf(int e)
{
    switch (e) {
    case ENOENT: return "файл не найден";
    case EACCES:
    case EPERM: return "нет доступа";
    case ENOSPC: return "нет места на диске";
    case EROFS: return "диск только для чтения";
    case EISDIR: return "это папка";
    default: return std::strerror(e);
    }
}

// ---------------------------------------------------------------- the source file

// The few header bytes that tell a Jet file and its page size, read before the library
// is let near the file: it copes badly with files that are not what they seem.
int checkSource(const std::string& path, const Out& o)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return o.fail(BadSource, "не удаётся открыть " + path + ": " + reasonOf(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return o.fail(BadSource, path + " не является файлом");
    }
    if (st.st_size == 0) {
        ::close(fd);
        return o.fail(BadSource, path + ": файл пуст");
    }
    unsigned char head[0x20] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got < 0) return o.fail(BadSource, "не удаётся прочитать " + path + ": " + reasonOf(errno));
    const bool jet = got == sizeof head && (std::memcmp(head + 4, "Standard Jet DB", 16) == 0 ||
                                            std::memcmp(head + 4, "Standard ACE DB", 16) == 0);
    if (!jet) return o.fail(BadSource, path + " не является базой Jet (.mdb)");
    const long long page = head[0x14] == 0 ? 2048 : 4096;
    if (st.st_size < 2 * page || st.st_size % page != 0)
        return o.fail(BadSource, path + ": файл усечён (" + num(st.st_size) + " байт, не целое число страниц по " +
                                     num(page) + " байт)");
    return Ok;
}

struct MdbCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableCloser {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Mdb = std::unique_ptr<MdbHandle, MdbCloser>;
using Table = std::unique_ptr<MdbTableDef, TableCloser>;

MdbColumn* columnAt(MdbTableDef* t, unsigned i) { return static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i)); }

schema::Type typeOf(const MdbColumn* c)
{
    switch (c->col_type) {
    case MDB_BOOL: return schema::Type::Boolean;
    case MDB_BYTE: return schema::Type::Byte;
    case MDB_INT: return schema::Type::Integer;
    case MDB_LONGINT: return c->is_long_auto ? schema::Type::Counter : schema::Type::Long;
    case MDB_COMPLEX: return schema::Type::Long;
    case MDB_MONEY: return schema::Type::Currency;
    case MDB_FLOAT: return schema::Type::Single;
    case MDB_DOUBLE:
    case MDB_NUMERIC: return schema::Type::Double;
    case MDB_DATETIME: return schema::Type::Date;
    case MDB_TEXT:
    case MDB_REPID: return schema::Type::Text;
    case MDB_MEMO: return schema::Type::Memo;
    default: return schema::Type::Binary;
    }
}

bool propIsYes(const MdbColumn* c, const char* key)
{
    const char* v = mdb_col_get_prop(c, key);
    return v && (g_ascii_strcasecmp(v, "yes") == 0 || g_ascii_strcasecmp(v, "true") == 0 || std::strcmp(v, "1") == 0);
}
bool propIsNo(const MdbColumn* c, const char* key)
{
    const char* v = mdb_col_get_prop(c, key);
    return v && (g_ascii_strcasecmp(v, "no") == 0 || g_ascii_strcasecmp(v, "false") == 0 || std::strcmp(v, "0") == 0);
}

// Jet dates: days since 30.12.1899; the fraction is the time of day, counted forward
// from midnight even for dates before 1899 (the sign belongs to the day only).
void formatDate(double v, char* out, size_t size)
{
    double whole = std::trunc(v);
    long long secs = std::llround(std::fabs(v - whole) * 86400.0);
    long long day = static_cast<long long>(whole);
    if (secs >= 86400) {
        secs -= 86400;
        ++day;
    }
    // Civil date from a day number (days since 1970-01-01), proleptic Gregorian.
    long long z = day - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    std::snprintf(out, size, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, secs / 3600, secs / 60 % 60,
                  secs % 60);
}

// The bytes of a long value (memo or OLE), inline or on its chain of LVAL pages.
bool readLongValue(MdbHandle* mdb, int start, int size, std::vector<char>* bytes)
{
    bytes->clear();
    if (size < MDB_MEMO_OVERHEAD) return true;
    const guint32 head = static_cast<guint32>(mdb_get_int32(mdb->pg_buf, start));
    const guint32 total = head & 0x3fffffff;
    if (head & 0x80000000) {
        const char* p = reinterpret_cast<const char*>(mdb->pg_buf) + start + MDB_MEMO_OVERHEAD;
        bytes->assign(p, p + (size - MDB_MEMO_OVERHEAD));
        return true;
    }
    gint32 pgRow = static_cast<gint32>(mdb_get_int32(mdb->pg_buf, start + 4));
    void* buf = nullptr;
    int off = 0;
    size_t len = 0;
    auto onPage = [&] { return off >= 0 && off + len <= size_t(mdb->fmt->pg_size); };
    if (head & 0x40000000) {
        if (mdb_find_pg_row(mdb, pgRow, &buf, &off, &len)) return false;
        off &= 0x1fff;
        if (!onPage()) return false;
        const char* p = static_cast<const char*>(buf) + off;
        bytes->assign(p, p + len);
        return true;
    }
    if (head & 0xc0000000) return false;
    while (pgRow) {
        if (mdb_find_pg_row(mdb, pgRow, &buf, &off, &len) || len < 4) return false;
        off &= 0x1fff;
        if (!onPage()) return false;
        const char* p = static_cast<const char*>(buf) + off;
        if (bytes->size() + (len - 4) > total) return false;
        bytes->insert(bytes->end(), p + 4, p + len);
        pgRow = static_cast<gint32>(mdb_get_int32(buf, off));
    }
    return bytes->size() == total;
}

// ---------------------------------------------------------------- the target file

struct Db {
    sqlite3* h = nullptr;
    ~Db()
    {
        if (h) sqlite3_close(h);
    }
    bool exec(const std::string& sql) { return sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    std::string error() const { return h ? sqlite3_errmsg(h) : "нет памяти"; }
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt()
    {
        if (s) sqlite3_finalize(s);
    }
};

std::string q(const char* name) { return db::engine::quoteId(QString::fromUtf8(name)).toStdString(); }

bool syncPath(const std::string& path, bool directory)
{
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string dirOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What one table of the source is and how far its copy got.
struct TableCopy {
    std::string name;
    unsigned expected = 0;
    unsigned copied = 0;
};

class Importer {
public:
    Importer(const Options& opt, const Out& o) : m_opt(opt), m_o(o) {}

    int run();

private:
    int copyTable(MdbCatalogEntry* entry, TableCopy* tc);
    bool bindValue(sqlite3_stmt* s, int param, MdbColumn* col, const MdbField& f);
    void progress(const TableCopy& tc, bool force);

    const Options& m_opt;
    const Out& m_o;
    MdbHandle* m_mdb = nullptr;
    Db m_db;
    std::vector<char> m_text;
    std::vector<char> m_long;
    unsigned long long m_done = 0;
    unsigned long long m_total = 0;
    std::chrono::steady_clock::time_point m_lastReport;
    std::string m_readError;
};

void Importer::progress(const TableCopy& tc, bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastReport < std::chrono::milliseconds(200)) return;
    m_lastReport = now;
    if (m_opt.machine)
        std::fprintf(m_o.out, "@progress %llu %llu %s\n", m_done, m_total, tc.name.c_str());
    else
        std::fprintf(m_o.out, "%s: %u из %u строк\n", tc.name.c_str(), tc.copied, tc.expected);
    std::fflush(m_o.out);
}

bool Importer::bindValue(sqlite3_stmt* s, int p, MdbColumn* col, const MdbField& f)
{
    unsigned char* pg = m_mdb->pg_buf;
    // A Yes/No value lives in the null mask itself: a set bit is Yes.
    if (col->col_type == MDB_BOOL) return sqlite3_bind_int(s, p, f.is_null ? 0 : 1) == SQLITE_OK;
    if (f.is_null) return sqlite3_bind_null(s, p) == SQLITE_OK;
    const int start = f.start;
    switch (col->col_type) {
    case MDB_BYTE: return sqlite3_bind_int(s, p, mdb_get_byte(pg, start)) == SQLITE_OK;
    case MDB_INT: return sqlite3_bind_int(s, p, static_cast<int16_t>(mdb_get_int16(pg, start))) == SQLITE_OK;
    case MDB_LONGINT:
    case MDB_COMPLEX: return sqlite3_bind_int64(s, p, static_cast<int32_t>(mdb_get_int32(pg, start))) == SQLITE_OK;
    case MDB_MONEY: {
        int64_t units = 0;
        std::memcpy(&units, pg + start, 8); // little-endian, ten-thousandths
        return sqlite3_bind_double(s, p, static_cast<double>(units) / 10000.0) == SQLITE_OK;
    }
    case MDB_FLOAT: return sqlite3_bind_double(s, p, mdb_get_single(pg, start)) == SQLITE_OK;
    case MDB_DOUBLE: return sqlite3_bind_double(s, p, mdb_get_double(pg, start)) == SQLITE_OK;
    case MDB_DATETIME: {
        char text[32];
        formatDate(mdb_get_double(pg, start), text, sizeof text);
        return sqlite3_bind_text(s, p, text, -1, SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case MDB_TEXT:
    case MDB_MEMO: {
        const char* src = reinterpret_cast<const char*>(pg) + start;
        size_t len = static_cast<size_t>(f.siz);
        if (col->col_type == MDB_MEMO) {
            if (!readLongValue(m_mdb, start, f.siz, &m_long)) {
                m_readError = "не читается длинный текст столбца " + std::string(col->name);
                return false;
            }
            src = m_long.data();
            len = m_long.size();
        }
        if (len == 0) return sqlite3_bind_text(s, p, "", 0, SQLITE_STATIC) == SQLITE_OK;
        m_text.resize(len * 3 + 16);
        const int n = mdb_unicode2ascii(m_mdb, src, len, m_text.data(), m_text.size());
        return sqlite3_bind_text(s, p, m_text.data(), n, SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case MDB_OLE: {
        if (!readLongValue(m_mdb, start, f.siz, &m_long)) {
            m_readError = "не читается двоичное значение столбца " + std::string(col->name);
            return false;
        }
        return sqlite3_bind_blob(s, p, m_long.data(), static_cast<int>(m_long.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case MDB_NUMERIC:
    case MDB_REPID: {
        char* text = mdb_col_to_string(m_mdb, pg, start, col->col_type, f.siz);
        const int rc = sqlite3_bind_text(s, p, text ? text : "", -1, SQLITE_TRANSIENT);
        g_free(text);
        return rc == SQLITE_OK;
    }
    default:
        return sqlite3_bind_blob(s, p, pg + start, f.siz, SQLITE_TRANSIENT) == SQLITE_OK;
    }
}

int Importer::copyTable(MdbCatalogEntry* entry, TableCopy* tc)
{
    Table table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()))
        return m_o.fail(BadSource, m_opt.source + ": повреждено описание таблицы " + tc->name);
    MdbTableDef* t = table.get();
    mdb_read_indices(t);
    mdb_rewind_table(t);

    // Columns under their names and in their order; Required and AllowZeroLength become
    // constraints only where every stored value keeps them (Jet may hold older values).
    std::vector<QByteArray> names;
    schema::Columns cols;
    std::vector<bool> required, noEmpty;
    int counter = -1;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        MdbColumn* c = columnAt(t, i);
        names.emplace_back(c->name);
        schema::Column col{names.back().constData(), typeOf(c)};
        if (col.type == schema::Type::Counter) {
            if (counter >= 0) col.type = schema::Type::Long; // one key per table
            else counter = static_cast<int>(i);
        }
        cols.append(col);
        required.push_back(col.type != schema::Type::Counter && propIsYes(c, "Required"));
        noEmpty.push_back((col.type == schema::Type::Text || col.type == schema::Type::Memo) &&
                          propIsNo(c, "AllowZeroLength"));
    }
    const bool constrained = std::find(required.begin(), required.end(), true) != required.end() ||
                             std::find(noEmpty.begin(), noEmpty.end(), true) != noEmpty.end();

    std::vector<MdbField> fields(std::max<unsigned>(t->num_cols, 1) + 8);
    auto fetch = [&]() -> bool {
        if (!mdb_fetch_row(t)) return false;
        int start = 0;
        size_t len = 0;
        if (mdb_find_row(m_mdb, static_cast<int>(t->cur_row) - 1, &start, &len) != 0) return false;
        return mdb_crack_row(t, start & 0x1fff, len, fields.data()) >= 0;
    };

    if (constrained) {
        unsigned seen = 0;
        while (fetch()) {
            if (++seen > tc->expected) break;
            for (unsigned i = 0; i < t->num_cols; ++i) {
                const MdbField& f = fields[i];
                if (f.colnum < 0 || static_cast<unsigned>(f.colnum) >= t->num_cols) continue;
                if (required[f.colnum] && f.is_null && columnAt(t, f.colnum)->col_type != MDB_BOOL) required[f.colnum] = false;
                if (noEmpty[f.colnum] && !f.is_null && f.siz == 0) noEmpty[f.colnum] = false;
            }
        }
        mdb_rewind_table(t);
        for (int i = 0; i < cols.size(); ++i) {
            cols[i].required = required[i];
            cols[i].allowZeroLength = !noEmpty[i];
        }
    }

    const std::string create = schema::createTableSql(QString::fromUtf8(t->name), cols).toStdString();
    if (!m_db.exec(create)) return m_o.fail(WriteFailed, "таблица " + tc->name + ": " + m_db.error());

    std::string insert = "INSERT INTO " + q(t->name) + " (";
    std::string values;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        insert += (i ? ", " : "") + q(columnAt(t, i)->name);
        values += i ? ", ?" : "?";
    }
    insert += ") VALUES (" + values + ")";
    Stmt st;
    if (t->num_cols == 0 || sqlite3_prepare_v2(m_db.h, insert.c_str(), -1, &st.s, nullptr) != SQLITE_OK)
        return m_o.fail(WriteFailed, "таблица " + tc->name + ": " + m_db.error());

    long long lastCounter = 0;
    bool counterOrdered = true;
    const int pageSize = static_cast<int>(m_mdb->fmt->pg_size);
    auto damaged = [&](const MdbField& f) {
        return f.colnum < 0 || static_cast<unsigned>(f.colnum) >= t->num_cols ||
               (!f.is_null && (f.start < 0 || f.siz < 0 || f.start + f.siz > pageSize));
    };
    while (fetch()) {
        for (unsigned i = 0; i < t->num_cols; ++i) {
            if (damaged(fields[i]))
                return m_o.fail(BadSource, m_opt.source + ": таблица " + tc->name + " повреждена (строка " +
                                               num(tc->copied + 1) + ")");
        }
        for (unsigned i = 0; i < t->num_cols; ++i) {
            const MdbField& f = fields[i];
            if (f.colnum < 0 || static_cast<unsigned>(f.colnum) >= t->num_cols ||
                !bindValue(st.s, f.colnum + 1, columnAt(t, f.colnum), f)) {
                if (!m_readError.empty()) return m_o.fail(BadSource, m_opt.source + ": " + m_readError);
                return m_o.fail(WriteFailed, "таблица " + tc->name + ": " + m_db.error());
            }
        }
        if (counter >= 0) {
            const MdbField* cf = nullptr;
            for (unsigned i = 0; i < t->num_cols; ++i)
                if (fields[i].colnum == counter) cf = &fields[i];
            if (cf && !cf->is_null) {
                const long long v = static_cast<int32_t>(mdb_get_int32(m_mdb->pg_buf, cf->start));
                if (v <= lastCounter) counterOrdered = false;
                lastCounter = std::max(lastCounter, v);
            }
        }
        if (sqlite3_step(st.s) != SQLITE_DONE)
            return m_o.fail(WriteFailed, "таблица " + tc->name + ", строка " + num(tc->copied + 1) + ": " + m_db.error());
        sqlite3_reset(st.s);
        ++tc->copied;
        ++m_done;
        progress(*tc, false);
    }
    if (tc->copied != tc->expected)
        return m_o.fail(BadSource, m_opt.source + ": таблица " + tc->name + " повреждена (прочитано " + num(tc->copied) +
                                       " строк из " + num(tc->expected) + ")");
    if (!counterOrdered)
        m_o.warn("в таблице " + tc->name +
                 " строки хранятся не в порядке счётчика; в новой базе они идут по возрастанию счётчика");

    // The next counter value as Jet would give it: the stored last value, never below the
    // largest key present.
    if (counter >= 0) {
        mdb_read_pg(m_mdb, entry->table_pg);
        const long long stored = static_cast<int32_t>(mdb_get_int32(m_mdb->pg_buf, m_mdb->fmt->tab_num_rows_offset + 4));
        if (stored > lastCounter) {
            Stmt seq;
            const char* sql = "UPDATE sqlite_sequence SET seq = ? WHERE name = ?";
            if (sqlite3_prepare_v2(m_db.h, sql, -1, &seq.s, nullptr) != SQLITE_OK) return m_o.fail(WriteFailed, m_db.error());
            sqlite3_bind_int64(seq.s, 1, stored);
            sqlite3_bind_text(seq.s, 2, t->name, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(seq.s) != SQLITE_DONE) return m_o.fail(WriteFailed, m_db.error());
            if (sqlite3_changes(m_db.h) == 0) {
                Stmt ins;
                sqlite3_prepare_v2(m_db.h, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", -1, &ins.s, nullptr);
                sqlite3_bind_text(ins.s, 1, t->name, -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(ins.s, 2, stored);
                if (sqlite3_step(ins.s) != SQLITE_DONE) return m_o.fail(WriteFailed, m_db.error());
            }
        }
    }

    // Indexes other than the counter's own key, under names that cannot clash between tables.
    for (unsigned k = 0; k < t->num_idxs; ++k) {
        auto* ix = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, k));
        if (ix->index_type == 2 || ix->num_keys == 0 || ix->num_keys > MDB_MAX_IDX_COLS) continue; // foreign-key halves
        if (ix->num_keys == 1 && ix->key_col_num[0] - 1 == counter) continue;
        std::string keys;
        bool valid = true;
        for (unsigned j = 0; j < ix->num_keys; ++j) {
            const int c = ix->key_col_num[j] - 1;
            if (c < 0 || static_cast<unsigned>(c) >= t->num_cols) valid = false;
            else keys += (j ? ", " : "") + q(columnAt(t, c)->name) + (ix->key_col_order[j] ? " DESC" : "");
        }
        if (!valid) continue;
        const bool unique = (ix->flags & 0x01) != 0;
        const std::string indexName = q((std::string(t->name) + "_" + ix->name).c_str());
        const std::string sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + indexName + " ON " +
                                q(t->name) + " (" + keys + ")";
        if (!m_db.exec(sql)) {
            m_o.warn("индекс " + std::string(ix->name) + " таблицы " + tc->name + " не создан: " + m_db.error());
            if (unique) m_db.exec("CREATE INDEX " + indexName + " ON " + q(t->name) + " (" + keys + ")");
        }
    }
    progress(*tc, true);
    return Ok;
}

int Importer::run()
{
    const auto began = std::chrono::steady_clock::now();
    m_lastReport = began;
    if (const int rc = checkSource(m_opt.source, m_o)) return rc;

    struct stat targetSt {};
    const bool targetExists = ::stat(m_opt.target.c_str(), &targetSt) == 0;
    struct stat sourceSt {};
    ::stat(m_opt.source.c_str(), &sourceSt);
    if (targetExists && targetSt.st_dev == sourceSt.st_dev && targetSt.st_ino == sourceSt.st_ino)
        return m_o.fail(Usage, "новая база не может заменить исходный файл " + m_opt.source);
    if (targetExists && !m_opt.force)
        return m_o.fail(TargetExists, m_opt.target + " уже существует (--force заменит его)");

    // Jet 3 keeps texts in the code page of the system that wrote them: Windows-1251 here.
    ::setenv("MDB_JET3_CHARSET", "CP1251", 0);
    ::setenv("MDBICONV", "UTF-8", 1);
    std::vector<char> path(m_opt.source.begin(), m_opt.source.end());
    path.push_back('\0');
    Mdb mdb(mdb_open(path.data(), MDB_NOFLAGS));
    if (!mdb) return m_o.fail(BadSource, "не удаётся прочитать " + m_opt.source + " как базу Jet");
    m_mdb = mdb.get();
    if (!mdb_read_catalog(m_mdb, MDB_TABLE)) return m_o.fail(BadSource, m_opt.source + ": повреждён каталог базы");

    std::vector<MdbCatalogEntry*> entries;
    std::vector<TableCopy> copies;
    for (unsigned i = 0; i < m_mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_mdb->catalog, i));
        if (e->object_type == MDB_LINKED_TABLE) {
            m_o.warn(std::string("связанная таблица ") + e->object_name + " хранится в другом файле и не перенесена");
            continue;
        }
        if (e->object_type != MDB_TABLE || !mdb_is_user_table(e)) continue;
        Table t(mdb_read_table(e));
        if (!t) return m_o.fail(BadSource, m_opt.source + ": повреждено описание таблицы " + e->object_name);
        entries.push_back(e);
        copies.push_back({e->object_name, t->num_rows, 0});
        m_total += t->num_rows;
    }

    // The new base is written beside the target under a name of its own and renamed at the end.
    const std::string part = m_opt.target + ".XXXXXX";
    if (part.size() + 1 > sizeof g_partPath) return m_o.fail(Usage, "слишком длинное имя файла " + m_opt.target);
    std::memcpy(g_partPath, part.c_str(), part.size() + 1);
    watchSignals();
    const int fd = ::mkostemp(g_partPath, O_CLOEXEC);
    if (fd < 0) {
        g_partPath[0] = 0;
        return m_o.fail(WriteFailed, "не удаётся создать файл рядом с " + m_opt.target + ": " + reasonOf(errno));
    }
    ::close(fd);
    auto failed = [&](int rc) {
        if (m_db.h) {
            sqlite3_close(m_db.h);
            m_db.h = nullptr;
        }
        removePart();
        g_partPath[0] = 0;
        return rc;
    };

    if (sqlite3_open_v2(g_partPath, &m_db.h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        !m_db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN"))
        return failed(m_o.fail(WriteFailed, "не удаётся записать " + m_opt.target + ": " + m_db.error()));

    if (m_opt.machine) std::fprintf(m_o.out, "@progress 0 %llu\n", m_total);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (const int rc = copyTable(entries[i], &copies[i])) return failed(rc);
    }
    if (!m_db.exec("COMMIT")) return failed(m_o.fail(WriteFailed, "не удаётся записать " + m_opt.target + ": " + m_db.error()));
    if (sqlite3_close(m_db.h) != SQLITE_OK) return failed(m_o.fail(WriteFailed, m_db.error()));
    m_db.h = nullptr;
    if (!syncPath(g_partPath, false))
        return failed(m_o.fail(WriteFailed, "не удаётся записать " + m_opt.target + ": " + reasonOf(errno)));
    ::chmod(g_partPath, 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());

    int renamed;
    if (m_opt.force) {
        renamed = ::rename(g_partPath, m_opt.target.c_str());
    } else {
        // No replacing a target that appeared meanwhile.
        renamed = ::renameat2(AT_FDCWD, g_partPath, AT_FDCWD, m_opt.target.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL) {
            renamed = ::link(g_partPath, m_opt.target.c_str());
            if (renamed == 0) ::unlink(g_partPath);
        }
    }
    if (renamed != 0) {
        const int e = errno;
        if (e == EEXIST) return failed(m_o.fail(TargetExists, m_opt.target + " уже существует (--force заменит его)"));
        return failed(m_o.fail(WriteFailed, "не удаётся записать " + m_opt.target + ": " + reasonOf(e)));
    }
    g_partPath[0] = 0;
    syncPath(dirOf(m_opt.target), true);

    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (m_opt.machine)
        std::fprintf(m_o.out, "@done %zu %llu\n", copies.size(), m_done);
    else
    {
        char took[32];
        std::snprintf(took, sizeof took, "%.2f", secs);
        if (char* dot = std::strchr(took, '.')) *dot = ','; // десятичная запятая, как везде у нас
        std::fprintf(m_o.out, "%s → %s: таблиц %zu, строк %llu, %s с\n", m_opt.source.c_str(), m_opt.target.c_str(),
                     copies.size(), m_done, took);
    }
    std::fflush(m_o.out);
    return Ok;
}

} // namespace

int run(const Options& opt, std::FILE* out, std::FILE* err)
{
    const Out o{out, err, opt.machine};
    Importer imp(opt, o);
    try {
        return imp.run();
    } catch (const std::exception& e) {
        // Only a file that makes no sense gets us here (sizes beyond memory and the like).
        removePart();
        return o.fail(BadSource, opt.source + ": файл повреждён (" + e.what() + ")");
    }
}

} // namespace jetimport
