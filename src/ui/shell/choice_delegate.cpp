#include "ui/shell/choice_delegate.h"

#include "core/app/helpers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

void FoldedFilter::setTyped(const QString& typed)
{
    m_typed = helpers::Folded_Name(typed);
    invalidateFilter();
}

bool FoldedFilter::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    return m_typed.isEmpty() || helpers::Folded_Name(sourceModel()->index(row, 0, parent).data().toString()).contains(m_typed);
}

ChoiceDelegate::ChoiceDelegate(Choices choices, int dataRole, QObject* parent)
    : QStyledItemDelegate(parent), m_choices(std::move(choices)), m_role(dataRole)
{
}

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& c : m_choices(index)) box->addItem(c.first, c.second);
    auto* completer = new QCompleter(box);
    auto* filter = new FoldedFilter(completer);
    filter->setSourceModel(box->model());
    completer->setModel(filter);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    box->setCompleter(completer);
    connect(box->lineEdit(), &QLineEdit::textEdited, completer, [completer, filter](const QString& text) {
        filter->setTyped(text);
        if (filter->rowCount() > 0) completer->complete();
        else completer->popup()->hide();
    });
    // Enter on an item of the list stores it, as in the other grids.
    auto* self = const_cast<ChoiceDelegate*>(this);
    connect(box, &QComboBox::activated, self, [self, box] {
        emit self->commitData(box);
        emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
    });
    return box;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    const int at = box->findData(index.data(m_role));
    box->setCurrentIndex(at);
    if (at < 0) box->setEditText(index.data().toString());
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    const int at = box->findText(box->currentText(), Qt::MatchFixedString);
    model->setData(index, at >= 0 ? box->itemText(at) : box->currentText());
    model->setData(index, at >= 0 ? box->itemData(at) : QVariant(), m_role);
}

void NumberDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QStyledItemDelegate::setModelData(editor, model, index);
    model->setData(index, helpers::Typed_Shown(index.data().toString()));
}
