#include "ui/recipes/recipe_document.h"

#include <QUndoCommand>

// A header field set to a value.
class FieldCommand : public QUndoCommand {
public:
    FieldCommand(RecipeDocument* doc, RecipeDocument::Field f, QString before, QString after)
        : m_doc(doc), m_field(f), m_before(std::move(before)), m_after(std::move(after))
    {
        setText(QStringLiteral("поле блюда"));
    }
    void undo() override { set(m_before); }
    void redo() override { set(m_after); }

private:
    void set(const QString& v)
    {
        switch (m_field) {
        case RecipeDocument::Name: m_doc->m_name = v; break;
        case RecipeDocument::Output: m_doc->m_output = v; break;
        case RecipeDocument::Code: m_doc->m_code = v; break;
        }
        emit m_doc->changed();
    }
    RecipeDocument* m_doc;
    RecipeDocument::Field m_field;
    QString m_before, m_after;
};

// The lines before and after one edit (a line set, added or removed).
class LinesCommand : public QUndoCommand {
public:
    LinesCommand(RecipeDocument* doc, QList<RecipeDocument::EditLine> before, QList<RecipeDocument::EditLine> after, const QString& what)
        : m_doc(doc), m_before(std::move(before)), m_after(std::move(after))
    {
        setText(what);
    }
    void undo() override
    {
        m_doc->m_lines = m_before;
        emit m_doc->changed();
    }
    void redo() override
    {
        m_doc->m_lines = m_after;
        emit m_doc->changed();
    }

private:
    RecipeDocument* m_doc;
    QList<RecipeDocument::EditLine> m_before, m_after;
};

RecipeDocument::RecipeDocument(QObject* parent) : QObject(parent) {}

void RecipeDocument::load(const QString& table, const std::optional<recipes::Dish>& dish, const QHash<QString, QString>& texts)
{
    m_table = table;
    m_shown = dish;
    m_name = dish ? dish->name : QString();
    m_output = dish ? dish->output : QString();
    m_code = dish ? dish->code : QString();
    m_lines.clear();
    if (dish)
        for (const recipes::Line& l : dish->lines) m_lines.append({l, false, false});
    m_texts = texts;
    m_textsChanged = false;
    m_stack.clear();
    m_stack.setClean();
    emit changed();
}

void RecipeDocument::clear()
{
    m_table.clear();
    load(QString(), std::nullopt, {});
    m_table.clear();
}

QString RecipeDocument::field(Field f) const
{
    switch (f) {
    case Name: return m_name;
    case Output: return m_output;
    case Code: return m_code;
    }
    return {};
}

recipes::Dish RecipeDocument::dish() const
{
    recipes::Dish d;
    d.name = m_name;
    d.output = m_output;
    d.code = m_code;
    for (const EditLine& l : m_lines) d.lines.append(l.line);
    return d;
}

void RecipeDocument::setField(Field f, const QString& value)
{
    if (field(f) == value) return;
    m_stack.push(new FieldCommand(this, f, field(f), value));
}

void RecipeDocument::setLine(int row, const EditLine& line)
{
    if (row < 0 || row >= m_lines.size()) return;
    if (m_lines[row].line == line.line && m_lines[row].proposed.gross == line.proposed.gross && m_lines[row].proposed.net == line.proposed.net) return;
    QList<EditLine> after = m_lines;
    after[row] = line;
    m_stack.push(new LinesCommand(this, m_lines, after, QStringLiteral("строка ") + QString::number(row + 1)));
}

void RecipeDocument::insertLine(int row, const EditLine& line)
{
    QList<EditLine> after = m_lines;
    after.insert(qBound(0, row, int(after.size())), line);
    m_stack.push(new LinesCommand(this, m_lines, after, QStringLiteral("новая строка")));
}

void RecipeDocument::removeLine(int row)
{
    if (row < 0 || row >= m_lines.size()) return;
    QList<EditLine> after = m_lines;
    after.removeAt(row);
    m_stack.push(new LinesCommand(this, m_lines, after, QStringLiteral("удаление строки")));
}

void RecipeDocument::setText(const QString& section, const QString& text)
{
    if (m_texts.value(section) == text) return;
    m_texts[section] = text;
    m_textsChanged = true;
}

void RecipeDocument::markStored(const std::optional<recipes::Dish>& stored)
{
    m_shown = stored ? stored : std::optional<recipes::Dish>(dish());
    m_stack.setClean();
    m_textsChanged = false;
    emit changed();
}
