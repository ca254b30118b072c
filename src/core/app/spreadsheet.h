#pragma once
// What the documents need of a spreadsheet application, and nothing more: a new workbook
// from a template, values, formulas and texts by reference or by row and column, bold and
// italic, absolute addresses, a selected rectangle with its borders, and showing the
// result. LibreOffice Calc stands behind it in the program (a module loaded when a
// document is first asked for); tests record what was written.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace docs {

// A failed operation: its description, for the "Возникла ошибка: " box.
struct Failure {
    QString description;
};

// A cell of a table read whose formula gives an error: its row and column from 1 and the
// error as the sheet shows it ("#DIV/0!", "Err:502").
struct CellError {
    int row = 0;
    int column = 0;
    QString shown;
};

class Spreadsheet {
public:
    virtual ~Spreadsheet() = default;

    // Opens a template as a new untitled workbook; its active sheet takes the writes.
    virtual bool Open(const QString& file, Failure* f) = 0;
    // Adds to the workbook opened last a sheet made from the first sheet of template file,
    // named name, and makes it take the writes. Where sheets cannot be added, a new
    // workbook from the template instead.
    virtual bool Add_Sheet(const QString& file, const QString& name, Failure* f)
    {
        Q_UNUSED(name);
        return Open(file, f);
    }
    // Names the sheet that takes the writes; where sheets have no names, nothing.
    virtual bool Name_Sheet(const QString& name, Failure* f)
    {
        Q_UNUSED(name);
        Q_UNUSED(f);
        return true;
    }
    // A value by reference (an address such as D1 or a name defined in the template).
    // Numbers go as numbers, texts as texts, a text beginning with "=" as a formula.
    virtual bool Range_Value(const QString& ref, const QVariant& value, Failure* f) = 0;
    virtual bool Range_Bold(const QString& ref, bool on, Failure* f) = 0;
    // By row and column; the column is a number ("9") or letters ("J").
    virtual bool Cells_Value(int row, const QString& column, const QVariant& value, Failure* f) = 0;
    virtual bool Cells_Bold(int row, const QString& column, bool on, Failure* f) = 0;
    virtual bool Cells_Italic(int row, const QString& column, bool on, Failure* f) = 0;
    // The cell's text broken into lines within its column (a caption over a narrow column);
    // where that cannot be, nothing.
    virtual bool Cells_Wrap(int row, const QString& column, bool on, Failure* f)
    {
        Q_UNUSED(row);
        Q_UNUSED(column);
        Q_UNUSED(on);
        Q_UNUSED(f);
        return true;
    }
    // A number format such as "0.00", read in the Russian locale (a decimal comma shown).
    virtual bool Cells_Format(int row, const QString& column, const QString& format, Failure* f)
    {
        Q_UNUSED(row);
        Q_UNUSED(column);
        Q_UNUSED(format);
        Q_UNUSED(f);
        return true;
    }
    // A number format code as a file read by other programs wants it ("0", "0.00",
    // "M/D/YYYY"): in the office's own locale, so that the code is saved without a locale of
    // its own.
    virtual bool Cells_Plain_Format(int row, const QString& column, const QString& format, Failure* f)
    {
        return Cells_Format(row, column, format, f);
    }
    // A rectangle of values from (row, column) on, a list of values per row: numbers go as
    // numbers, texts as texts, a text beginning with "=" as a formula; an invalid QVariant
    // leaves its cell as the template has it. Meant for the lines of a document, written at
    // once where the application can; the default writes cell by cell.
    virtual bool Cells_Block(int row, int column, const QList<QVariantList>& rows, Failure* f)
    {
        bool ok = true;
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (rows[r][c].isValid() && !Cells_Value(row + r, QString::number(column + c), rows[r][c], f)) ok = false;
        return ok;
    }
    // The cells of "first:last" shown as one (a caption over several columns); where that
    // cannot be, nothing.
    virtual bool Merge(const QString& range, Failure* f)
    {
        Q_UNUSED(range);
        Q_UNUSED(f);
        return true;
    }
    // Columns first to last (numbers from 1) made wide enough for what they show, never
    // narrower than they are: a number too wide for its column prints "###".
    virtual bool Widen_To_Fit(int firstColumn, int lastColumn, Failure* f)
    {
        Q_UNUSED(firstColumn);
        Q_UNUSED(lastColumn);
        Q_UNUSED(f);
        return true;
    }
    // Rows first to last as tall as their wrapped texts need.
    virtual bool Fit_Rows(int firstRow, int lastRow, Failure* f)
    {
        Q_UNUSED(firstRow);
        Q_UNUSED(lastRow);
        Q_UNUSED(f);
        return true;
    }
    // A column's width in millimetres.
    virtual bool Column_Width(int column, double mm, Failure* f)
    {
        Q_UNUSED(column);
        Q_UNUSED(mm);
        Q_UNUSED(f);
        return true;
    }
    // A new printed page begins with row.
    virtual bool Page_Break(int row, Failure* f)
    {
        Q_UNUSED(row);
        Q_UNUSED(f);
        return true;
    }
    // The sheet printed landscape or not, scaled to pagesWide pages across (any number of
    // pages down); 0: not scaled.
    virtual bool Page_Setup(bool landscape, int pagesWide, Failure* f)
    {
        Q_UNUSED(landscape);
        Q_UNUSED(pagesWide);
        Q_UNUSED(f);
        return true;
    }
    // Every cell of the selection with thin lines all round (a table's grid).
    virtual bool Border_Grid(Failure* f)
    {
        Q_UNUSED(f);
        return true;
    }
    // The absolute address of a cell, such as $A$8.
    virtual QString Cells_Address(int row, const QString& column, Failure* f) = 0;
    // Selects "first:last"; then the outline of the selection medium, its inner
    // horizontal lines thin.
    virtual bool Select(const QString& range, Failure* f) = 0;
    virtual bool Border_Outline(Failure* f) = 0;
    virtual bool Border_Rows(Failure* f) = 0;
    // Brings the application, with the workbooks written, to the front.
    virtual void Visible() = 0;
    // Closes the workbooks written since the last Visible without showing them (a document
    // saved to a file and not to be looked at); where that cannot be, nothing.
    virtual void Discard() {}
    // The title the last workbook carries in its properties, which a PDF made of it shows as
    // its own; where that cannot be, nothing.
    virtual bool Set_Title(const QString& title, Failure* f)
    {
        Q_UNUSED(title);
        Q_UNUSED(f);
        return true;
    }
    // Saves the last workbook by the name's suffix: .ods, .pdf (every sheet, a page or more
    // each), else .xlsx.
    virtual bool Save_As(const QString&, Failure* f)
    {
        if (f) f->description = QStringLiteral("не поддерживается");
        return false;
    }
    // The cells of a workbook's first sheet as texts, row by row from A1 to the last used
    // cell (a number as its shortest exact text); the workbook is not kept open. A cell whose
    // formula gives an error reads empty and is named in errors.
    virtual bool Read_Table(const QString& file, QList<QStringList>* rows, QList<CellError>* errors, Failure* f)
    {
        Q_UNUSED(file);
        Q_UNUSED(rows);
        Q_UNUSED(errors);
        if (f) f->description = QStringLiteral("чтение таблиц не поддерживается");
        return false;
    }
};

// The process-wide application the documents write to, made by Excel_Start.
Spreadsheet* Application();
// Makes a new application (tries twice); false, with the reason, when none can be had.
bool Excel_Start(QString* why = nullptr);
// Starts the office on a thread of its own, so that the first document does not wait for it
// (the main window calls this once it shows); the next Excel_Start takes it when ready.
// Nothing where there is no office or a start is under way.
void Warm_Office();
// What makes an application: the program's makes LibreOffice, tests install their own.
using Factory = std::function<std::unique_ptr<Spreadsheet>(QString* why)>;
Factory setFactory(Factory f);
// Excel_Start, saying in a box why when no application can be had. The first document made
// while the organisation's names are not set asks for them, once.
bool Start_Office();
// That question alone: the names of the organisation and of the enterprise, where the
// preferences lack them, asked once ever ("User"/"Names_Asked").
void Ask_Organisation_Once();
// Ends the application made last (the program's end).
void Excel_Stop();
// The factory of the program: LibreOffice through the module beside the program.
Factory officeFactory(const QString& moduleFile);

// Column letters or number to a number from 1; 0 when it is neither.
int columnNumber(const QString& column);
QString columnLetters(int number);
// "B12" or "$B$12" to row and column; false when it is no address.
bool parseAddress(const QString& ref, int* row, int* col);

// A spreadsheet that keeps every write: for tests, and to check a card without an office.
class RecordingSheet : public Spreadsheet {
public:
    struct Cell {
        enum Kind { Empty, Number, Text, Formula } kind = Empty;
        QVariant value;
        bool bold = false, italic = false, boldSet = false, wrapped = false;
        QString format;
    };
    // One sheet written; the sheets of one workbook share its book number.
    struct Workbook {
        QString templateFile;
        QHash<QString, Cell> cells; // by address such as "A8"
        QStringList outlined;       // ranges given an outline
        QStringList ruled;          // ranges given inner horizontal lines
        QString sheet;              // its name, when one was given
        int book = 0;               // 1 for the first workbook opened, and so on
    };

    QList<Workbook> workbooks;
    bool shown = false;
    int books = 0;
    // Names the template defines, as the real sheet would resolve them.
    QHash<QString, QString> names;

    bool Open(const QString& file, Failure* f) override;
    bool Add_Sheet(const QString& file, const QString& name, Failure* f) override;
    bool Name_Sheet(const QString& name, Failure* f) override;
    bool Range_Value(const QString& ref, const QVariant& value, Failure* f) override;
    bool Range_Bold(const QString& ref, bool on, Failure* f) override;
    bool Cells_Value(int row, const QString& column, const QVariant& value, Failure* f) override;
    bool Cells_Bold(int row, const QString& column, bool on, Failure* f) override;
    bool Cells_Italic(int row, const QString& column, bool on, Failure* f) override;
    bool Cells_Wrap(int row, const QString& column, bool on, Failure* f) override;
    bool Cells_Format(int row, const QString& column, const QString& format, Failure* f) override;
    QString Cells_Address(int row, const QString& column, Failure* f) override;
    bool Select(const QString& range, Failure* f) override;
    bool Border_Outline(Failure* f) override;
    bool Border_Rows(Failure* f) override;
    void Visible() override { shown = true; }
    void Discard() override { ++discarded; }
    bool Save_As(const QString& file, Failure* f) override;
    bool Set_Title(const QString& title, Failure*) override
    {
        if (!workbooks.isEmpty()) titles.insert(workbooks.last().book, title);
        return true;
    }
    QHash<int, QString> titles; // by book
    // Files saved (a line of text each, naming the sheets of the book saved) and the
    // books closed unseen.
    QStringList saved;
    int discarded = 0;

    // The cell of the last workbook at an address such as "L11".
    Cell cell(const QString& address) const;

private:
    Cell* at(const QString& ref, Failure* f);
    Cell* at(int row, const QString& column, Failure* f);
    QString m_selection;
};

// Why a document cannot be written to file, as the user is told it: no such folder, a folder
// named where a file is wanted, a folder or file not to be written to, a disk with no room;
// empty when nothing stands in the way.
QString Write_Problem(const QString& file);
// Whether the office's and the tools' own words are wanted on standard error (TRAPEZAR_VERBOSE).
bool Verbose();

} // namespace docs
