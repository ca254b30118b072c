#pragma once
// What the grids that are typed into share: a cell chosen from a list, its matches shown as
// one types (case, ё and spacing aside, as the product base matches names), and a cell of a
// number that shows with the comma whether a comma or a point was typed.

#include <QList>
#include <QPair>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>

// The items of a list whose text holds what is typed, case, ё and spacing aside.
class FoldedFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setTyped(const QString& typed);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    QString m_typed;
};

// A cell chosen from a list: the text shown and the data kept under dataRole. Only a text of
// the list chooses; anything else leaves the cell without a choice (its data invalid).
class ChoiceDelegate : public QStyledItemDelegate {
public:
    // The list for the cell being edited.
    using Choices = std::function<QList<QPair<QString, QVariant>>(const QModelIndex& cell)>;
    ChoiceDelegate(Choices choices, int dataRole, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    Choices m_choices;
    int m_role;
};

// A number typed with a point shows with the comma every other cell shows.
class NumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
