#pragma once
// A workbook the school's documents are written into: made from a template, written cell by
// cell through the spreadsheet program, saved as the file asked for; the first failure kept.

#include "core/app/paths.h"
#include "core/app/spreadsheet.h"

#include <QFileInfo>
#include <QString>
#include <QVariant>

#include <cstddef>

namespace docs {

// A workbook from a template, written cell by cell, saved as file.
class Sheet final {
public:
    Sheet(const QString& templateName, QString* why) : m_why(why)
    {
        const QString source = paths().templateFile(templateName);
        if (!QFileInfo(source).isFile()) {
            *why = QStringLiteral("нет шаблона ") + source;
            return;
        }
        m_app = Application();
        if (!m_app) {
            *why = QStringLiteral("не запущена программа для таблиц");
            return;
        }
        Failure f;
        m_open = m_app->Open(source, &f);
        if (!m_open) *why = f.description;
    }
    ~Sheet()
    {
        if (m_app) m_app->Discard();
    }
    bool open() const { return m_open; }
    void put(int row, int col, const QVariant& v)
    {
        if (m_ok && !m_app->Cells_Value(row, QString::number(col), v, &m_failure)) m_ok = false;
    }
    void number(int row, int col, double v, const QString& code)
    {
        put(row, col, v);
        if (m_ok && !m_app->Cells_Plain_Format(row, QString::number(col), code, &m_failure)) m_ok = false;
    }
    // A row of bold captions from column 1 on.
    template <std::size_t N>
    void captions(int row, const char* const (&names)[N])
    {
        for (std::size_t c = 0; c < N; ++c) {
            put(row, int(c) + 1, QString::fromUtf8(names[c]));
            bold(row, int(c) + 1);
        }
    }
    void bold(int row, int col)
    {
        if (m_ok && !m_app->Cells_Bold(row, QString::number(col), true, &m_failure)) m_ok = false;
    }
    // A further sheet of the same template, named, taking the writes.
    bool addSheet(const QString& templateName, const QString& name)
    {
        if (m_ok && !m_app->Add_Sheet(paths().templateFile(templateName), name, &m_failure)) m_ok = false;
        return m_ok;
    }
    void name(const QString& sheet)
    {
        if (m_ok && !m_app->Name_Sheet(sheet, &m_failure)) m_ok = false;
    }
    bool save(const QString& file, const QString& title)
    {
        if (m_ok) m_app->Set_Title(title, &m_failure);
        if (m_ok && !m_app->Save_As(file, &m_failure)) m_ok = false;
        if (!m_ok) *m_why = m_failure.description;
        return m_ok;
    }

private:
    QString* m_why;
    Spreadsheet* m_app = nullptr;
    bool m_open = false, m_ok = true;
    Failure m_failure;
};

} // namespace docs
