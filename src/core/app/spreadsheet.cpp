/*
 * Keeps the process's one spreadsheet application and an in-memory recorder with the same
 * interface. The factory set by setFactory makes the application, either ahead of time on a thread
 * (Warm_Office) or on demand (Excel_Start), and Application then returns it until Excel_Stop. The
 * recorder funnels its cell writes through the at overloads, which turn every form of reference
 * into one key, such as "B12", on the sheet added last. A workbook must be opened before cells are
 * written, and a range selected before borders are drawn.
 */
#include "core/app/spreadsheet.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QLibrary>
#include <QRegularExpression>

#include <future>

namespace docs {

namespace {

Factory& factory()
{
    static Factory f;
    return f;
}

// Owns the application in use, so assigning to it destroys the one before, and pointers obtained
// from Application die with it.
std::unique_ptr<Spreadsheet>& current()
{
    static std::unique_ptr<Spreadsheet> app;
    return app;
}

// Callers may pass a null Failure when they only need the true or false.
void fail(Failure* f, const QString& text)
{
    if (f) f->description = text;
}

void store(RecordingSheet::Cell& c, const QVariant& value)
{
    c.value = value;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: c.kind = RecordingSheet::Cell::Number; break;
    // Whatever is not one of the three numeric types above is kept as its string, so 5 is a
    // Number, "5" a Text and "=A1+1" a Formula.
    default:
        c.kind = value.toString().startsWith(QLatin1Char('=')) ? RecordingSheet::Cell::Formula : RecordingSheet::Cell::Text;
        c.value = value.toString();
    }
}

} // namespace

Spreadsheet* Application() { return current().get(); }

// Hands back the previous factory so that the caller can restore it; an application already made
// stays in use.
Factory setFactory(Factory f)
{
    Factory old = std::move(factory());
    factory() = std::move(f);
    return old;
}

namespace {
// The office started ahead, handed to the first Excel_Start.
std::future<Spreadsheet*>& warming()
{
    static std::future<Spreadsheet*> f;
    return f;
}
} // namespace

void Warm_Office()
{
    // One start at a time: valid() stays true from the launch until somebody calls get() on the
    // future.
    if (!factory() || current() || warming().valid() || qEnvironmentVariableIsSet("TRAPEZAR_NO_WARM_OFFICE")) return;
    // The thread works on its own copy, so a later setFactory does not change the factory under
    // it.
    const Factory make = factory();
    warming() = std::async(std::launch::async, [make] {
        QString why;
        std::unique_ptr<Spreadsheet> app = make(&why);
        // The future carries a bare pointer, so whoever calls get() becomes the owner and must
        // delete it.
        return app.release();
    });
}

bool Excel_Start(QString* why)
{
    // The one started ahead, once it answers.
    if (warming().valid()) {
        // get() waits for the thread if it is still starting and leaves the future invalid, so a
        // start made ahead is used once. A null result falls through to the attempts below.
        std::unique_ptr<Spreadsheet> ready(warming().get());
        if (ready) {
            current() = std::move(ready);
            return true;
        }
    }
    // This text survives only when no factory is set or the factory gives no reason of its own.
    QString reason = QStringLiteral("не подключена программа для таблиц");
    for (int attempt = 0; attempt < 2 && factory(); ++attempt) {
        if (auto app = factory()(&reason)) {
            current() = std::move(app);
            return true;
        }
    }
    // After a failure Application returns null rather than an application from an earlier start.
    current().reset();
    if (why) *why = reason;
    return false;
}

void Excel_Stop()
{
    // A start under way is called off (the flag is the process's, the office's module sees it)
    // and let go, never left to run past the program nor waited for.
    if (warming().valid()) {
        qputenv("TRAPEZAR_OFFICE_CANCEL", "1");
        delete warming().get();
        qunsetenv("TRAPEZAR_OFFICE_CANCEL");
    }
    current().reset();
}



Factory officeFactory(const QString& moduleFile)
{
    return [moduleFile](QString* why) -> std::unique_ptr<Spreadsheet> {
        // Shared by every call, so the module is loaded once and later calls go straight to
        // resolving the function. The reasons below are written through why unchecked, so it must
        // not be null.
        static QLibrary lib;
        if (!lib.isLoaded()) {
            lib.setFileName(moduleFile);
            if (!lib.load()) {
                *why = QStringLiteral("не загружается модуль связи с LibreOffice ") + moduleFile + QStringLiteral(": ") +
                       lib.errorString();
                return nullptr;
            }
        }
        using Make = Spreadsheet* (*)(QString*);
        auto make = reinterpret_cast<Make>(lib.resolve("trapezar_make_spreadsheet"));
        if (!make) {
            *why = QStringLiteral("модуль связи с LibreOffice повреждён: ") + moduleFile;
            return nullptr;
        }
        return std::unique_ptr<Spreadsheet>(make(why));
    };
}

int columnNumber(const QString& column)
{
    const QString c = column.trimmed().toUpper();
    if (c.isEmpty()) return 0;
    bool numeric = false;
    const int n = c.toInt(&numeric);
    if (numeric) return n > 0 ? n : 0;
    int v = 0;
    for (const QChar ch : c) {
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z')) return 0;
        // Letters are digits of base 26 running from 1 to 26, with no zero: "AB" gives 1, then 1 *
        // 26 + 2 = 28. The limit below is reached by "XFD"; "XFE" gives 0.
        v = v * 26 + (ch.unicode() - 'A' + 1);
        if (v > 16384) return 0;
    }
    return v;
}

QString columnLetters(int number)
{
    QString s;
    while (number > 0) {
        // Taking 1 off first makes up for the missing zero digit: 28 gives remainder 1 (B), then 1
        // gives 0 (A), hence "AB"; 26 gives "Z" and stops. Zero or less gives an empty string.
        const int r = (number - 1) % 26;
        s.prepend(QChar('A' + r));
        number = (number - 1) / 26;
    }
    return s;
}

bool parseAddress(const QString& ref, int* row, int* col)
{
    static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const auto m = re.match(ref.trimmed());
    if (!m.hasMatch()) return false;
    *col = columnNumber(m.captured(1));
    *row = m.captured(2).toInt();
    // The pattern alone lets "A0" and "XFE1" through; they are refused here, after row and col
    // have been overwritten.
    return *col > 0 && *row > 0;
}

// ------------------------------------------------------------------ recording

bool RecordingSheet::Open(const QString& file, Failure* f)
{
    if (!QFileInfo(file).isFile()) {
        fail(f, QStringLiteral("Не найден файл ") + file);
        return false;
    }
    // Raising books makes this the current book, which Add_Sheet and Save_As pick out by comparing
    // with it. The template is only checked to exist, and the cells start empty.
    workbooks.append({file, {}, {}, {}, {}, ++books});
    return true;
}

bool RecordingSheet::Save_As(const QString& file, Failure* f)
{
    if (workbooks.isEmpty()) return fail(f, QStringLiteral("нет открытой книги")), false;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return fail(f, out.errorString()), false;
    QStringList sheets;
    for (const Workbook& w : workbooks)
        if (w.book == books) sheets.append(w.sheet);
    out.write(sheets.join(QLatin1Char('\n')).toUtf8());
    saved.append(file);
    return true;
}

bool RecordingSheet::Add_Sheet(const QString& file, const QString& name, Failure* f)
{
    if (workbooks.isEmpty()) return fail(f, QStringLiteral("нет открытой книги")), false;
    if (!QFileInfo(file).isFile()) {
        fail(f, QStringLiteral("Не найден файл ") + file);
        return false;
    }
    for (const Workbook& w : workbooks)
        if (w.book == books && w.sheet == name) return fail(f, QStringLiteral("лист уже есть: ") + name), false;
    // The counter is not raised, so the sheet joins the current book, and being last in the list
    // it takes the writes from now on.
    workbooks.append({file, {}, {}, {}, name, books});
    return true;
}

bool RecordingSheet::Name_Sheet(const QString& name, Failure* f)
{
    if (workbooks.isEmpty()) return fail(f, QStringLiteral("нет открытой книги")), false;
    workbooks.last().sheet = name;
    return true;
}

RecordingSheet::Cell* RecordingSheet::at(const QString& ref, Failure* f)
{
    if (workbooks.isEmpty()) {
        fail(f, QStringLiteral("Нет открытой книги"));
        return nullptr;
    }
    // A defined name wins; anything else is tried as an address.
    const QString resolved = names.value(ref.trimmed(), ref);
    int row = 0, col = 0;
    if (!parseAddress(resolved, &row, &col)) {
        fail(f, QStringLiteral("Неверная ссылка на ячейку: ") + ref);
        return nullptr;
    }
    // Rebuilding the key makes "$b$12" and "B12" the same cell. The cell is created if absent, and
    // the pointer holds only until the hash or the list changes, so callers use it at once.
    return &workbooks.last().cells[columnLetters(col) + QString::number(row)];
}

RecordingSheet::Cell* RecordingSheet::at(int row, const QString& column, Failure* f)
{
    const int col = columnNumber(column);
    if (row < 1 || col < 1) {
        fail(f, QStringLiteral("Неверный номер строки или столбца: %1, %2").arg(row).arg(column));
        return nullptr;
    }
    // Column "9" with row 8 becomes "I8", so both ways of addressing share one lookup.
    return at(columnLetters(col) + QString::number(row), f);
}

bool RecordingSheet::Range_Value(const QString& ref, const QVariant& value, Failure* f)
{
    Cell* c = at(ref, f);
    if (c) store(*c, value);
    return c;
}

bool RecordingSheet::Range_Bold(const QString& ref, bool on, Failure* f)
{
    Cell* c = at(ref, f);
    // boldSet tells a cell explicitly made not bold from one never touched.
    if (c) c->bold = on, c->boldSet = true;
    return c;
}

bool RecordingSheet::Cells_Value(int row, const QString& column, const QVariant& value, Failure* f)
{
    Cell* c = at(row, column, f);
    if (c) store(*c, value);
    return c;
}

bool RecordingSheet::Cells_Bold(int row, const QString& column, bool on, Failure* f)
{
    Cell* c = at(row, column, f);
    if (c) c->bold = on, c->boldSet = true;
    return c;
}

bool RecordingSheet::Cells_Format(int row, const QString& column, const QString& format, Failure* f)
{
    Cell* c = at(row, column, f);
    if (c) c->format = format;
    return c;
}

bool RecordingSheet::Cells_Italic(int row, const QString& column, bool on, Failure* f)
{
    Cell* c = at(row, column, f);
    if (c) c->italic = on;
    return c;
}

bool RecordingSheet::Cells_Wrap(int row, const QString& column, bool on, Failure* f)
{
    Cell* c = at(row, column, f);
    if (c) c->wrapped = on;
    return c;
}

QString RecordingSheet::Cells_Address(int row, const QString& column, Failure* f)
{
    const int col = columnNumber(column);
    if (row < 1 || col < 1) {
        fail(f, QStringLiteral("Неверный номер строки или столбца: %1, %2").arg(row).arg(column));
        return {};
    }
    return QLatin1Char('$') + columnLetters(col) + QLatin1Char('$') + QString::number(row);
}

bool RecordingSheet::Select(const QString& range, Failure* f)
{
    const QStringList ends = range.split(QLatin1Char(':'));
    int r = 0, c = 0;
    // Both ends go into the same variables because only their validity matters; a single cell
    // without a colon is refused.
    if (ends.size() != 2 || !parseAddress(ends[0], &r, &c) || !parseAddress(ends[1], &r, &c)) {
        fail(f, QStringLiteral("Неверный диапазон: ") + range);
        return false;
    }
    m_selection = QString(range).remove(QLatin1Char('$'));
    return true;
}

bool RecordingSheet::Border_Outline(Failure* f)
{
    if (workbooks.isEmpty() || m_selection.isEmpty()) return fail(f, QStringLiteral("Нет выделения")), false;
    // The selection is kept, so Border_Rows can follow on the same range.
    workbooks.last().outlined.append(m_selection);
    return true;
}

bool RecordingSheet::Border_Rows(Failure* f)
{
    if (workbooks.isEmpty() || m_selection.isEmpty()) return fail(f, QStringLiteral("Нет выделения")), false;
    workbooks.last().ruled.append(m_selection);
    return true;
}

RecordingSheet::Cell RecordingSheet::cell(const QString& address) const
{
    // The address must be written as the keys are, "A8" and not "$A$8" or "a8"; otherwise an empty
    // cell comes back, and none is created.
    return workbooks.isEmpty() ? Cell{} : workbooks.last().cells.value(address);
}

// The first obstacle found is returned, going from the path itself to its folder, the existing
// file and the disk. A file that does not exist yet is no problem.
QString Write_Problem(const QString& file)
{
    const QFileInfo target(file);
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    if (target.isDir()) return QStringLiteral("«") + shown + QStringLiteral("» — папка, а нужен файл");
    const QFileInfo folder(target.absolutePath());
    const QString where = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.isDir()) return QStringLiteral("нет папки ") + where;
    if (!folder.isWritable()) return QStringLiteral("в папку ") + where + QStringLiteral(" нельзя записывать (нет права)");
    if (target.exists() && !target.isWritable()) return QStringLiteral("файл ") + shown + QStringLiteral(" только для чтения");
    const QStorageInfo disk(folder.absoluteFilePath());
    if (disk.isValid() && disk.isReadOnly()) return QStringLiteral("диск папки ") + where + QStringLiteral(" только для чтения");
    // A negative count means the free space is unknown and is not taken for a full disk; the
    // threshold is 524288 bytes.
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < 512 * 1024)
        return QStringLiteral("на диске папки ") + where + QStringLiteral(" нет места");
    return {};
}

// Unset, empty and "0" mean off; any other value, even "false", means on.
bool Verbose() { return !qEnvironmentVariableIsEmpty("TRAPEZAR_VERBOSE") && qEnvironmentVariable("TRAPEZAR_VERBOSE") != QLatin1String("0"); }

} // namespace docs
