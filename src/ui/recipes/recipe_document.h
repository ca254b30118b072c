#pragma once
// One dish as it is edited: its recipe, the texts of its card, what it was when read (to tell
// another workstation's change) and the undo stack of its edits. Every edit is a command that
// knows how to undo itself; the window shows the document and pushes commands to it.

#include "core/costing/line_weights.h"
#include "core/costing/recipes.h"

#include <QHash>
#include <QObject>
#include <QUndoStack>

#include <optional>

class RecipeDocument : public QObject {
    Q_OBJECT
public:
    // A line as edited: the recipe's line and which of its weights the program proposed (a
    // proposal follows the other weight until the user types over it).
    struct EditLine {
        recipes::Line line;
        recipes::Proposed proposed; // which weight the program proposed
    };
    enum Field { Name, Output, Code };

    explicit RecipeDocument(QObject* parent = nullptr);

    // A dish read from its base (shown kept as read), or a new one (none read).
    void load(const QString& table, const std::optional<recipes::Dish>& dish, const QHash<QString, QString>& texts);
    void clear();

    QString table() const { return m_table; }
    // The name the dish is stored under (empty for a new one).
    QString storedName() const { return m_shown ? m_shown->name : QString(); }
    const std::optional<recipes::Dish>& shown() const { return m_shown; }
    bool isOpen() const { return !m_table.isEmpty(); }
    bool isModified() const { return !m_stack.isClean() || m_textsChanged; }

    QString field(Field f) const;
    const QList<EditLine>& lines() const { return m_lines; }
    recipes::Dish dish() const;
    const QHash<QString, QString>& texts() const { return m_texts; }

    // Edits, each undoable.
    void setField(Field f, const QString& value);
    void setLine(int row, const EditLine& line);
    void insertLine(int row, const EditLine& line);
    void removeLine(int row);
    // The texts of the card are edited in their own boxes, with their own undo.
    void setText(const QString& section, const QString& text);

    // Stored: the base now holds stored (as read back), and this document holds nothing unsaved.
    void markStored(const std::optional<recipes::Dish>& stored);

    QUndoStack* undoStack() { return &m_stack; }

signals:
    // Something the window shows changed (an edit, an undo, a load).
    void changed();

private:
    friend class FieldCommand;
    friend class LinesCommand;
    QString m_table;
    std::optional<recipes::Dish> m_shown;
    QString m_name, m_output, m_code;
    QList<EditLine> m_lines;
    QHash<QString, QString> m_texts;
    bool m_textsChanged = false;
    QUndoStack m_stack;
};
