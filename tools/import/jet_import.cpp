#include "jet_import.h"

#include "jet_reader.h"

#include "core/data/engine.h"
#include "core/app/paths.h"
#include "core/start/startup.h"
#include "core/data/schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jetimport {

namespace {

// ---------------------------------------------------------------- the half-written file

// The temporary target, removed by the signal handlers as well: an interrupted import
// leaves nothing behind. Its lock tells a later import whether its writer still lives.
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
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGXCPU, SIGXFSZ}) {
        struct sigaction sa {};
        sa.sa_handler = onFatalSignal;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

std::string dirOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Files an import killed by force (kill -9, a power cut) left beside the target: one
// whose lock can be taken has no living writer.
void removeLeftovers(const std::string& target)
{
    const std::string dir = dirOf(target), prefix = baseOf(target) + ".";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string path = dir + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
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

// The few header bytes that tell a Jet file and its page size, read before anything else.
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
    const bool jet = got == sizeof head && (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 ||
                                            std::memcmp(head + 4, "Standard ACE DB", 15) == 0);
    if (!jet) return o.fail(BadSource, path + " не является базой Jet (.mdb)");
    const long long page = head[0x14] == 0 ? 2048 : 4096;
    if (st.st_size < 2 * page || st.st_size % page != 0)
        return o.fail(BadSource, path + ": файл усечён (" + num(st.st_size) + " байт, не целое число страниц по " +
                                     num(page) + " байт)");
    return Ok;
}

schema::Type typeOf(const jet::Column& c)
{
    switch (c.valueType()) {
    case jet::Boolean: return schema::Type::Boolean;
    case jet::Byte: return schema::Type::Byte;
    case jet::Integer: return schema::Type::Integer;
    case jet::Long: return c.isAutoNumber() ? schema::Type::Counter : schema::Type::Long;
    case jet::Complex:
    case jet::BigInt: return schema::Type::Long;
    case jet::Money: return schema::Type::Currency;
    case jet::Float: return schema::Type::Single;
    case jet::Double: return schema::Type::Double;
    case jet::DateTime:
    case jet::ExtDateTime: return schema::Type::Date;
    case jet::Text:
    case jet::Guid: return schema::Type::Text;
    case jet::Memo: return schema::Type::Memo;
    // Whole Decimals as integers; others as their exact decimal text (no double holds them all).
    case jet::Numeric: return !c.isCalculated() && c.scale == 0 && c.precision <= 18 ? schema::Type::Long : schema::Type::Text;
    default: return schema::Type::Binary;
    }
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

std::string q(const QString& name) { return db::engine::quoteId(name).toStdString(); }

bool syncPath(const std::string& path, bool directory)
{
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// What one table of the source is and how far its copy got.
struct TableCopy {
    jet::TableDef def;
    std::string name;
    unsigned copied = 0;
};

class Importer {
public:
    Importer(const Options& opt, const Out& o) : m_opt(opt), m_o(o) {}

    int run();

private:
    int copyTable(TableCopy* tc);
    // The tables the program knows, compared with how the program will read them.
    void checkKnownTables(const std::vector<TableCopy>& copies);
    static QString definitionProblem(const jet::TableDef& t);
    bool writeRemarks();
    bool bind(sqlite3_stmt* s, int param, const jet::Value& v);
    void progress(const TableCopy& tc, bool force);
    int damaged(const std::string& what) const { return m_o.fail(BadSource, m_opt.source + ": " + what); }
    // The columns and values of a key that two rows share ("Код = 35").
    std::string duplicateOf(const jet::TableDef& t, const jet::Index& ix);

    const Options& m_opt;
    const Out& m_o;
    jet::Reader m_jet;
    Db m_db;
    unsigned long long m_done = 0;
    unsigned long long m_total = 0;
    int64_t m_replaced = 0; // characters of the rows copied that no code page knows
    QList<QPair<QString, QString>> m_remarks; // known tables found damaged: table, why
    std::chrono::steady_clock::time_point m_lastReport;
};

void Importer::progress(const TableCopy& tc, bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastReport < std::chrono::milliseconds(200)) return;
    m_lastReport = now;
    if (m_opt.machine)
        std::fprintf(m_o.out, "@progress %llu %llu %s\n", m_done, m_total, tc.name.c_str());
    else
        std::fprintf(m_o.out, "%s: %u из %u строк\n", tc.name.c_str(), tc.copied, std::max(tc.copied, tc.def.storedRows));
    std::fflush(m_o.out);
}

bool Importer::bind(sqlite3_stmt* s, int p, const jet::Value& v)
{
    switch (v.kind) {
    case jet::Value::Null: return sqlite3_bind_null(s, p) == SQLITE_OK;
    case jet::Value::Int: return sqlite3_bind_int64(s, p, v.i) == SQLITE_OK;
    case jet::Value::Real: return sqlite3_bind_double(s, p, v.d) == SQLITE_OK;
    case jet::Value::Text:
        // An empty text is a text, never NULL: bind it from a real (empty) string.
        return sqlite3_bind_text(s, p, v.bytes.isEmpty() ? "" : v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    case jet::Value::Blob:
        return sqlite3_bind_blob(s, p, v.bytes.isEmpty() ? "" : v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    return false;
}

namespace {
// A value as a message shows it.
std::string valueText(const jet::Value& v)
{
    switch (v.kind) {
    case jet::Value::Null: return "(пусто)";
    case jet::Value::Int: return num(v.i);
    case jet::Value::Real: {
        char b[40];
        std::snprintf(b, sizeof b, "%.17g", v.d);
        return b;
    }
    case jet::Value::Text: return "«" + v.bytes.toStdString() + "»";
    case jet::Value::Blob: return "(двоичное значение)";
    }
    return {};
}
} // namespace

std::string Importer::duplicateOf(const jet::TableDef& t, const jet::Index& ix)
{
    std::vector<std::string> cols;
    for (const auto& k : ix.keys)
        for (const jet::Column& c : t.columns)
            if (c.number == k.first) cols.push_back(q(c.name));
    std::string list, notNull;
    for (size_t i = 0; i < cols.size(); ++i) {
        list += (i ? ", " : "") + cols[i];
        notNull += (i ? " AND " : "") + cols[i] + " IS NOT NULL";
    }
    Stmt st;
    const std::string sql = "SELECT " + list + " FROM " + q(t.name) + " WHERE " + notNull + " GROUP BY " + list + " HAVING count(*) > 1 LIMIT 1";
    if (cols.empty() || sqlite3_prepare_v2(m_db.h, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK || sqlite3_step(st.s) != SQLITE_ROW)
        return "ключа";
    std::string said;
    for (size_t i = 0; i < cols.size(); ++i) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st.s, int(i)));
        said += (i ? ", " : "") + cols[i].substr(1, cols[i].size() - 2) + " = " + (text ? text : "");
    }
    return "(" + said + ")";
}

void Importer::checkKnownTables(const std::vector<TableCopy>& copies)
{
    // The names in force, as the program that will open the base reads them.
    startup::Load_Paths(QString());
    const Paths& p = paths();
    auto find = [&](const QString& name) -> const TableCopy* {
        for (const TableCopy& tc : copies)
            if (tc.def.name.compare(name, Qt::CaseInsensitive) == 0) return &tc;
        return nullptr;
    };
    auto stored = [](const jet::TableDef& t) {
        QList<schema::StoredColumn> cols;
        for (const jet::Column& c : t.columns) cols.append({c.name, schema::kindOf(typeOf(c))});
        return cols;
    };
    // The recipe tables are those the catalogue names, where the catalogue reads as declared.
    QStringList recipes;
    if (const TableCopy* catalogue = find(p.Table_Bl_Bases); catalogue && schema::fitProblem(schema::dishBases(), stored(catalogue->def)).isEmpty()) {
        int at = -1;
        for (size_t i = 0; i < catalogue->def.columns.size(); ++i)
            if (catalogue->def.columns[i].name.compare(QLatin1String("BD_Table"), Qt::CaseInsensitive) == 0) at = int(i);
        std::string why;
        if (at >= 0)
            m_jet.rows(catalogue->def, [&](const std::vector<jet::Value>& row) {
                if (row[size_t(at)].kind == jet::Value::Text) recipes.append(QString::fromUtf8(row[size_t(at)].bytes));
                return true;
            }, &why);
    }
    QStringList said;
    for (schema::Base base : {schema::Base::Costing, schema::Base::Products, schema::Base::DishCatalogue})
        for (const schema::Table& t : schema::tablesOf(base, p, recipes)) {
            const TableCopy* tc = find(t.name);
            if (!tc || said.contains(t.name, Qt::CaseInsensitive)) continue;
            said.append(t.name);
            QString problem = definitionProblem(tc->def);
            if (problem.isEmpty()) problem = schema::fitProblem(t.columns, stored(tc->def));
            if (problem.isEmpty()) continue;
            m_o.warn("таблица " + tc->name + " не такая, какой её знает программа (" + problem.toStdString() +
                     "): её описание в файле, видимо, повреждено; Трапезар не станет работать с этой базой");
            m_remarks.append({tc->def.name, problem});
        }
}

// A column whose kind says one size and whose definition another: its values would be read
// from the wrong bytes (a double read as a whole number is 0 in every row).
QString Importer::definitionProblem(const jet::TableDef& t)
{
    for (const jet::Column& c : t.columns) {
        if (c.isCalculated()) continue;
        int size = -1;
        switch (c.type) {
        case jet::Byte: size = 1; break;
        case jet::Integer: size = 2; break;
        case jet::Long:
        case jet::Float: size = 4; break;
        case jet::Money:
        case jet::Double:
        case jet::DateTime: size = 8; break;
        case jet::Guid: size = 16; break;
        default: break;
        }
        const bool varKind = c.type == jet::Text || c.type == jet::Memo || c.type == jet::Binary || c.type == jet::Ole;
        if ((size > 0 && (!c.isFixed() || c.length != size)) || (varKind && c.isFixed() && c.type != jet::Text && c.type != jet::Binary))
            return QStringLiteral("описание столбца ") + c.name + QStringLiteral(" противоречиво: его вид не совпадает с длиной значений (") +
                   QString::number(c.length) + QStringLiteral(" байт)");
    }
    return {};
}

// The tables whose definitions were found damaged, kept in the new base for the program, which
// refuses to work on them (the warnings of an import are easily missed).
bool Importer::writeRemarks()
{
    if (m_remarks.isEmpty()) return true;
    const std::string table = q(QString::fromUtf8(schema::ImportRemarksTable));
    if (!m_db.exec("CREATE TABLE " + table + " (\"Таблица\" TEXT, \"Замечание\" TEXT)")) return false;
    Stmt st;
    const std::string sql = "INSERT INTO " + table + " VALUES (?, ?)";
    if (sqlite3_prepare_v2(m_db.h, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK) return false;
    for (const auto& r : m_remarks) {
        const QByteArray a = r.first.toUtf8(), b = r.second.toUtf8();
        sqlite3_bind_text(st.s, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st.s, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st.s) != SQLITE_DONE) return false;
        sqlite3_reset(st.s);
    }
    return true;
}

int Importer::copyTable(TableCopy* tc)
{
    const jet::TableDef& t = tc->def;
    std::string why;

    // Columns under their names and in their order; Required and AllowZeroLength become
    // constraints only where every stored value keeps them (Jet may hold older values).
    std::vector<QByteArray> names;
    names.reserve(t.columns.size());
    schema::Columns cols;
    std::vector<bool> required, noEmpty;
    int counter = -1;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const jet::Column& c = t.columns[i];
        names.push_back(c.name.toUtf8());
        schema::Column col{names.back().constData(), typeOf(c)};
        if (col.type == schema::Type::Counter) {
            if (counter >= 0) col.type = schema::Type::Long; // one key per table
            else counter = int(i);
        }
        cols.append(col);
        required.push_back(col.type != schema::Type::Counter && c.valueType() != jet::Boolean && c.required.value_or(false));
        noEmpty.push_back((c.type == jet::Text || c.type == jet::Memo) && !c.allowZeroLength.value_or(true));
        if (c.isCalculated())
            m_o.warn("столбец " + c.name.toStdString() + " таблицы " + tc->name +
                     " вычисляемый: перенесены значения, сохранённые в файле, без формулы");
        if (c.valueType() == jet::Numeric && col.type == schema::Type::Text)
            m_o.warn("столбец " + c.name.toStdString() + " таблицы " + tc->name +
                     " десятичный: числа перенесены точным текстом (с точкой)");
    }
    const bool constrained = std::find(required.begin(), required.end(), true) != required.end() ||
                             std::find(noEmpty.begin(), noEmpty.end(), true) != noEmpty.end();
    if (constrained) {
        const bool read = m_jet.rows(t, [&](const std::vector<jet::Value>& row) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (required[i] && row[i].kind == jet::Value::Null) required[i] = false;
                if (noEmpty[i] && row[i].kind == jet::Value::Text && row[i].bytes.isEmpty()) noEmpty[i] = false;
            }
            return true;
        }, &why);
        if (!read) return damaged("таблица " + tc->name + " повреждена: " + why);
        for (int i = 0; i < cols.size(); ++i) {
            cols[i].required = required[size_t(i)];
            cols[i].allowZeroLength = !noEmpty[size_t(i)];
        }
    }

    const std::string create = schema::createTableSql(t.name, cols).toStdString();
    if (!m_db.exec(create)) return m_o.fail(WriteFailed, "таблица " + tc->name + ": " + m_db.error());

    std::string insert = "INSERT INTO " + q(t.name) + " (";
    std::string values;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        insert += (i ? ", " : "") + q(t.columns[i].name);
        values += i ? ", ?" : "?";
    }
    insert += ") VALUES (" + values + ")";
    Stmt st;
    if (t.columns.empty() || sqlite3_prepare_v2(m_db.h, insert.c_str(), -1, &st.s, nullptr) != SQLITE_OK)
        return m_o.fail(WriteFailed, "таблица " + tc->name + ": " + m_db.error());

    long long lastCounter = 0;
    bool counterOrdered = true;
    int writeFailure = Ok;
    const int64_t replacedBefore = m_jet.replacedCharacters();
    const bool read = m_jet.rows(t, [&](const std::vector<jet::Value>& row) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (!bind(st.s, int(i) + 1, row[i])) {
                writeFailure = m_o.fail(WriteFailed, "таблица " + tc->name + ": " + m_db.error());
                return false;
            }
        }
        if (counter >= 0 && row[size_t(counter)].kind == jet::Value::Int) {
            const long long v = row[size_t(counter)].i;
            if (v <= lastCounter) counterOrdered = false;
            lastCounter = std::max(lastCounter, v);
        }
        if (sqlite3_step(st.s) != SQLITE_DONE) {
            // Every constraint comes from the rows themselves, so a row that breaks one breaks
            // the table's own key: the source is damaged, not the new base.
            if ((sqlite3_extended_errcode(m_db.h) & 0xff) == SQLITE_CONSTRAINT && counter >= 0)
                writeFailure = damaged("таблица " + tc->name + ", строка " + num(tc->copied + 1) + ": значение " +
                                       valueText(row[size_t(counter)]) + " ключа " + t.columns[size_t(counter)].name.toStdString() +
                                       " уже есть в одной из строк выше — строки файла нарушают ключ таблицы");
            else
                writeFailure = m_o.fail(WriteFailed, "таблица " + tc->name + ", строка " + num(tc->copied + 1) + ": " + m_db.error());
            return false;
        }
        sqlite3_reset(st.s);
        ++tc->copied;
        ++m_done;
        progress(*tc, false);
        return true;
    }, &why);
    if (writeFailure) return writeFailure;
    if (!read) return damaged("таблица " + tc->name + " повреждена: " + why);
    m_replaced += m_jet.replacedCharacters() - replacedBefore;
    // A count that lags behind the pages is no damage (a file not closed properly keeps
    // one); fewer rows than it promises are.
    if (tc->copied < t.storedRows)
        return damaged("таблица " + tc->name + " повреждена (прочитано " + num(tc->copied) + " строк из " + num(t.storedRows) + ")");
    if (tc->copied > t.storedRows)
        m_o.warn("в таблице " + tc->name + " прочитано строк " + num(tc->copied) + ", а в её описании записано " +
                 num(t.storedRows) + "; перенесены все прочитанные");
    if (!counterOrdered)
        m_o.warn("в таблице " + tc->name +
                 " строки хранятся не в порядке счётчика; в новой базе они идут по возрастанию счётчика");

    // The next counter value as Jet would give it: the stored last value, never below the
    // largest key present.
    if (counter >= 0 && t.nextCounter > lastCounter) {
        const QByteArray name = t.name.toUtf8();
        Stmt seq;
        if (sqlite3_prepare_v2(m_db.h, "UPDATE sqlite_sequence SET seq = ? WHERE name = ?", -1, &seq.s, nullptr) != SQLITE_OK)
            return m_o.fail(WriteFailed, m_db.error());
        sqlite3_bind_int64(seq.s, 1, t.nextCounter);
        sqlite3_bind_text(seq.s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(seq.s) != SQLITE_DONE) return m_o.fail(WriteFailed, m_db.error());
        if (sqlite3_changes(m_db.h) == 0) {
            Stmt ins;
            if (sqlite3_prepare_v2(m_db.h, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", -1, &ins.s, nullptr) != SQLITE_OK)
                return m_o.fail(WriteFailed, m_db.error());
            sqlite3_bind_text(ins.s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins.s, 2, t.nextCounter);
            if (sqlite3_step(ins.s) != SQLITE_DONE) return m_o.fail(WriteFailed, m_db.error());
        }
    }

    // Indexes other than the counter's own key, under names that cannot clash between tables.
    for (const jet::Index& ix : t.indexes) {
        if (ix.foreignKey || ix.keys.empty()) continue;
        std::string keys;
        bool valid = true, counterOnly = ix.keys.size() == 1;
        for (size_t j = 0; j < ix.keys.size(); ++j) {
            const jet::Column* c = nullptr;
            for (const jet::Column& cc : t.columns)
                if (cc.number == ix.keys[j].first) c = &cc;
            if (!c) {
                valid = false;
                break;
            }
            if (counter < 0 || c != &t.columns[size_t(counter)]) counterOnly = false;
            keys += (j ? ", " : "") + q(c->name) + (ix.keys[j].second ? " DESC" : "");
        }
        if (!valid || counterOnly) continue;
        const std::string indexName = q(t.name + QLatin1Char('_') + ix.name);
        const std::string sql =
            std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " + indexName + " ON " + q(t.name) + " (" + keys + ")";
        if (!m_db.exec(sql)) {
            // Rows that break a unique index of their own file: the file is damaged.
            if (ix.unique && (sqlite3_extended_errcode(m_db.h) & 0xff) == SQLITE_CONSTRAINT) {
                const std::string twice = duplicateOf(t, ix);
                return damaged("таблица " + tc->name + ": строки с одинаковым значением " + twice + " нарушают уникальный индекс " +
                               ix.name.toStdString());
            }
            m_o.warn("индекс " + ix.name.toStdString() + " таблицы " + tc->name + " не создан: " + m_db.error());
            if (ix.unique) m_db.exec("CREATE INDEX " + indexName + " ON " + q(t.name) + " (" + keys + ")");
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

    // Everything is read and checked before a byte is written.
    std::string why;
    if (!m_jet.open(m_opt.source, &why)) return m_o.fail(BadSource, "не удаётся прочитать " + m_opt.source + " как базу Jet: " + why);
    std::vector<jet::CatalogEntry> entries;
    std::vector<jet::LinkedTable> linked;
    if (!m_jet.catalog(&entries, &linked, &why)) return damaged("повреждён каталог базы: " + why);
    for (const jet::LinkedTable& l : linked)
        m_o.warn("связанная таблица " + l.name.toStdString() + " хранится в другом файле" +
                 (l.source.isEmpty() ? std::string() : " (" + l.source.toStdString() + ")") + " и не перенесена");
    std::vector<TableCopy> copies;
    for (const jet::CatalogEntry& e : entries) {
        TableCopy tc;
        tc.name = e.name.toStdString();
        if (!m_jet.table(e, &tc.def, &why)) return damaged("повреждено описание таблицы " + tc.name + ": " + why);
        m_total += tc.def.storedRows;
        copies.push_back(std::move(tc));
    }
    checkKnownTables(copies);

    // The new base is written beside the target under a name of its own and renamed at the end.
    removeLeftovers(m_opt.target);
    const std::string part = m_opt.target + ".XXXXXX";
    if (part.size() + 1 > sizeof g_partPath) return m_o.fail(Usage, "слишком длинное имя файла " + m_opt.target);
    std::memcpy(g_partPath, part.c_str(), part.size() + 1);
    watchSignals();
    const int fd = ::mkostemp(g_partPath, O_CLOEXEC);
    if (fd < 0) {
        g_partPath[0] = 0;
        return m_o.fail(WriteFailed, "не удаётся создать файл рядом с " + m_opt.target + ": " + reasonOf(errno));
    }
    // Held (and the descriptor kept) until the end: a later import sees that we live.
    ::flock(fd, LOCK_EX);
    auto failed = [&](int rc) {
        if (m_db.h) {
            sqlite3_close(m_db.h);
            m_db.h = nullptr;
        }
        removePart();
        g_partPath[0] = 0;
        ::close(fd);
        return rc;
    };

    if (sqlite3_open_v2(g_partPath, &m_db.h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        !m_db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN"))
        return failed(m_o.fail(WriteFailed, "не удаётся записать " + m_opt.target + ": " + m_db.error()));

    if (m_opt.machine) std::fprintf(m_o.out, "@progress 0 %llu\n", m_total);
    for (TableCopy& tc : copies) {
        if (const int rc = copyTable(&tc)) return failed(rc);
    }
    if (!writeRemarks() || !m_db.exec("COMMIT"))
        return failed(m_o.fail(WriteFailed, "не удаётся записать " + m_opt.target + ": " + m_db.error()));
    if (sqlite3_close(m_db.h) != SQLITE_OK) return failed(m_o.fail(WriteFailed, m_db.error()));
    m_db.h = nullptr;
    if (!syncPath(g_partPath, false))
        return failed(m_o.fail(WriteFailed, "не удаётся записать " + m_opt.target + ": " + reasonOf(errno)));
    ::fchmod(fd, 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());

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
    ::close(fd);
    syncPath(dirOf(m_opt.target), true);

    if (m_replaced)
        m_o.warn("символов без соответствия в кодовой странице Windows-1251: " + num(m_replaced) +
                 "; в новой базе на их месте знак \xEF\xBF\xBD (U+FFFD)");

    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (m_opt.machine)
        std::fprintf(m_o.out, "@done %zu %llu\n", copies.size(), m_done);
    else {
        char took[32];
        std::snprintf(took, sizeof took, "%.2f", secs);
        if (char* dot = std::strchr(took, '.')) *dot = ','; // десятичная запятая, как везде у нас
        std::fprintf(m_o.out, "%s → %s: таблиц %zu, строк %llu, %s с\n", m_opt.source.c_str(), m_opt.target.c_str(), copies.size(),
                     m_done, took);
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
