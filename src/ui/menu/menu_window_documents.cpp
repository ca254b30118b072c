// The menu window's document commands: they gather the dishes the tree points at and
// hand them to the card and listing builders.
#include "ui/menu/menu_window.h"

#include "core/menu/menu_store.h"
#include "core/school/cycle.h"

#include "core/app/helpers.h"
#include "core/app/prompts.h"
#include "core/app/texts.h"
#include "core/costing/recipe_coding.h"
#include "core/documents/calc_card.h"
#include "core/documents/card_sums.h"
#include "core/documents/menu_listing.h"
#include "core/documents/menu_documents.h"
#include "core/documents/publish.h"
#include "core/store/requisition_document.h"
#include "core/store/requisition.h"
#include "core/store/ledger.h"
#include "ui/shell/window_events.h"
#include "core/documents/school_menu.h"
#include "core/documents/printing.h"
#include "core/costing/nutrition.h"
#include "core/app/settings_store.h"
#include "core/app/spreadsheet.h"
#include "core/model/menu_structures.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTemporaryDir>

#include <functional>

namespace {

// Qt keeps override cursors on a stack, so the constructor's push and the destructor's pop pair up
// on each way out of a block, an early return included. Give it the narrowest scope that covers
// the slow work, so that a question asked afterwards has the normal cursor.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// lngBl is the dish's id, used as the key into m_menu.lines. at() makes no default entry, so the
// dish must already have its lines there. An empty form is passed on as it is.
void frmMenu::Preview_Calc(int lngBl, const QDate& datDate, double dDopNac, const QString& sNumRaskl, std::optional<docs::CardForm> form)
{
    docs::Preview_Calc(m_menu.lines.at(lngBl), datDate, dDopNac, sNumRaskl, form);
}

// A switch between two forms: when the preferred form is Op1 the other is Settings, and for any
// other preference the other is Op1.
docs::CardForm frmMenu::Other_Form()
{
    return docs::Preferred_Card_Form() == docs::CardForm::Op1 ? docs::CardForm::Settings : docs::CardForm::Op1;
}

// Previews what the tree points at. A dish gives a single card through Preview_Calc, a variant
// gives its dishes through Selected_Cards, and a section gets a message that its preview is
// unavailable. With any other key nothing happens.
void frmMenu::Calc_Prev(std::optional<docs::CardForm> form)
{
    Node* sel = trvMenu->SelectedItem();
    const QString key = TreeView::Key(sel);
    if (recipe::isBl(key)) {
        const WaitCursor wait;
        // The middle of a dish key is the variant number and its end is the dish id. Variants
        // count from 1, so a middle part of 0 is read as variant 1.
        const int v = helpers::Key_Num_Mid(key), e = helpers::Key_Num_End(key);
        for (const BludoRef& b : m_menu.rations.ration(qMax(v, 1)).bludo()) {
            const clsProds& d = b->prods();
            // The dish is looked up by id within its variant. The first match is previewed and
            // ends the search, so a dish listed twice there opens one card.
            if (d.ID.toInt() != e) continue;
            if (!docs::Start_Office()) return;
            Preview_Calc(d.ID.toInt(), dtpDate->date(), d.SV, d.ID_Price, form);
            return;
        }
    } else if (recipe::isSMenu(key)) {
        prompts::message(QStringLiteral("Просмотр группы недоступен"), QString::fromUtf8(texts::MainTitle), prompts::Icon::None,
                         prompts::Ok);
    } else if (recipe::isMMenu(key)) {
        if (!docs::Start_Office()) return;
        // The variant's cards in one workbook, a sheet per dish.
        QString named;
        // The name is not used here, but Selected_Cards writes through the pointer unchecked and
        // so must be given one.
        docs::Preview_Cards(Selected_Cards(&named), form);
    }
}

QList<docs::CardInput> frmMenu::All_Cards()
{
    // Every dish of the menu in the tree's order.
    return docs::Menu_Cards(m_menu, dtpDate->date());
}

// The same preview as for a variant node, but over the whole menu and without regard to the
// selection.
void frmMenu::Calc_Prev_All(std::optional<docs::CardForm> form)
{
    if (!docs::Start_Office()) return;
    docs::Preview_Cards(All_Cards(), form);
}

// Collects the cards for a dish or a variant node and puts the name for the document into *named,
// which must not be null. For a section or no selection the list comes back empty and *named is
// untouched. Each card holds a pointer into m_menu.lines, so use the list before those lines
// change.
QList<docs::CardInput> frmMenu::Selected_Cards(QString* named)
{
    QList<docs::CardInput> cards;
    Node* sel = trvMenu->SelectedItem();
    const QString key = TreeView::Key(sel);
    if (recipe::isBl(key)) {
        const int v = helpers::Key_Num_Mid(key), e = helpers::Key_Num_End(key);
        for (const BludoRef& b : m_menu.rations.ration(qMax(v, 1)).bludo()) {
            const clsProds& d = b->prods();
            // Unlike Calc_Prev, the loop goes on after a match, so a dish that stands twice in the
            // variant yields two cards, each with its own SV and ID_Price.
            if (d.ID.toInt() != e) continue;
            cards.append({&m_menu.lines.at(d.ID.toInt()), dtpDate->date(), d.SV, d.ID_Price});
            *named = d.FullName;
        }
    } else if (recipe::isMMenu(key)) {
        const int v = qMax(int(helpers::Key_Num_Mid(key)), 1);
        for (const BludoRef& b : m_menu.rations.ration(v).bludo()) {
            const clsProds& d = b->prods();
            cards.append({&m_menu.lines.at(d.ID.toInt()), dtpDate->date(), d.SV, d.ID_Price});
        }
        *named = m_menu.variants.names.value(v - 1);
    }
    return cards;
}

namespace {
// A document of the day saved as a PDF or printed, named by the day, the point of sale and what.
void deliver(bool print, const QDate& day, const QString& point, const QString& what,
             const std::function<bool(const QString& file, QString* why)>& write)
{
    // The day goes first as year, month, day, so that names sort by date. Printing joins the parts
    // with spaces into one title, for example "2024-03-05", the point and "меню", while saving
    // hands them over separately. The write callback gets the file name, returns whether it
    // succeeded and gives the reason in *why.
    const QStringList parts{day.toString(QStringLiteral("yyyy-MM-dd")), point, what};
    if (print) docs::Print_Document(parts.join(QLatin1Char(' ')), QStringLiteral("Меню"), write);
    else docs::Save_Pdf_Document(parts, QStringLiteral("Меню"), write);
}
} // namespace

// whole takes the entire menu, otherwise the selection decides. The callback given to deliver
// holds the cards by reference, so it has to run before this method returns.
void frmMenu::Calc_Document(bool whole, bool print)
{
    QString named;
    const QList<docs::CardInput> cards = whole ? All_Cards() : Selected_Cards(&named);
    // Nothing to write has two causes, and the message tells them apart: a menu without dishes, or
    // a selection that is neither a dish nor a variant.
    if (cards.isEmpty()) {
        prompts::message(whole ? QStringLiteral("В меню нет блюд") : QStringLiteral("Выделите блюдо или вариант меню"), QStringLiteral("Меню"),
                         prompts::Icon::Information, prompts::Ok);
        return;
    }
    deliver(print, dtpDate->date(), cboReal->currentText(), whole ? QStringLiteral("калькуляции меню") : named,
            [&](const QString& file, QString* why) { return docs::Cards_To_Pdf(cards, file, why); });
}

void frmMenu::Menu_Document(bool print)
{
    // The listing is built once, before the file is asked for, and comes from the same
    // Listing_Variants as the preview, so paper and screen show the same content.
    const QList<docs::ListingVariant> variants = Listing_Variants();
    deliver(print, dtpDate->date(), cboReal->currentText(), QStringLiteral("меню"),
            [&](const QString& file, QString* why) { return docs::Listing_To_Pdf(variants, file, why); });
}

// All requisition commands share one path: settle the variant if one is wanted, find the point of
// sale, build the requisition from the menu, then branch on how. An empty variants list goes to
// Make for each command except Variant.
void frmMenu::Requisition_Document(RequisitionHow how)
{
    const QString title = QStringLiteral("Меню-требование");
    QList<int> variants;
    if (how == RequisitionHow::Variant) {
        // The variant of the node selected: the variant itself, a section or a dish of it.
        Node* n = trvMenu->SelectedItem();
        while (n && !recipe::isMMenu(TreeView::Key(n))) n = n->parent();
        // The climb through the parents ends with null when nothing was selected or when no node
        // on the way up is a variant.
        if (!n) {
            prompts::message(QStringLiteral("Выделите вариант меню"), title, prompts::Icon::Information, prompts::Ok);
            return;
        }
        variants.append(qMax(int(helpers::Key_Num_Mid(TreeView::Key(n))), 1));
    }
    // The combo box counts from 0 and ShowKodReal is called with numbers from 1, so the first
    // entry is passed as 1 and no choice (-1) as 0. A negative answer ends the command.
    const qint32 point = ShowKodReal(cboReal->currentIndex() + 1);
    if (point < 0) return;
    requisition::Requisition r;
    {
        // The block ends the wait cursor as soon as the requisition is made, because the posting
        // branch below asks questions.
        const WaitCursor wait;
        r = requisition::Make(m_menu, dtpDate->date(), point, cboReal->currentText(), variants);
    }
    const docs::RequisitionForm preferred = docs::Preferred_Requisition_Form();
    // The form that is not preferred: Store when Budget is preferred, otherwise Budget.
    const docs::RequisitionForm other = preferred == docs::RequisitionForm::Budget ? docs::RequisitionForm::Store : docs::RequisitionForm::Budget;
    switch (how) {
    case RequisitionHow::Calc:
    case RequisitionHow::Variant: {
        const WaitCursor wait;
        return docs::Preview_Requisition(r);
    }
    case RequisitionHow::OtherForm: {
        const WaitCursor wait;
        return docs::Preview_Requisition(r, other);
    }
    case RequisitionHow::Pdf:
    case RequisitionHow::Print:
        if (!docs::Start_Office()) return;
        return deliver(how == RequisitionHow::Print, dtpDate->date(), cboReal->currentText(), QStringLiteral("требование"),
                       [&](const QString& file, QString* why) { return docs::Requisition_To_File(r, file, why); });
    case RequisitionHow::Post: {
        const QString day = dtpDate->date().toString(QStringLiteral("dd.MM.yyyy"));
        // A requisition that could not be made is refused here, before the store is looked up or
        // anything is written to it.
        if (!r.failure.isEmpty())
            return void(prompts::message(QStringLiteral("Требование не проведено: ") + r.failure, title, prompts::Icon::Warning, prompts::Ok));
        const qint32 st = store::Store_Of(point);
        const store::Document d = store::Requisition_Issue(r, st, QString());
        // With no lines there is nothing to take from the store. The message points at the
        // portions, since dishes without them add no products.
        if (d.lines.isEmpty())
            return void(prompts::message(QStringLiteral("Требование не проведено: в нём нет продуктов (заданы ли порции блюд?)."), title,
                                         prompts::Icon::Warning, prompts::Ok));
        QStringList told;
        // A posted requisition is replaced only when the user says so, and in one step: should
        // the new one be refused, the earlier one stays.
        const bool again = store::Posted(st, d.key);
        if (again &&
            !prompts::asked(QStringLiteral("Требование на ") + day + QStringLiteral(" уже проведено. Отменить его проведение и провести заново по меню, как оно есть?"),
                            title))
            return;
        // One choice for both attempts below: if an earlier posting exists, the partial document
        // must replace it too, not be posted beside it.
        const auto postIt = [again](const store::Document& doc) { return again ? store::Repost(doc) : store::Post(doc); };
        store::Result p = postIt(d);
        store::Document posted = d;
        bool partial = false;
        // A partial issue is offered for shortages alone. A refusal for another reason falls
        // through to the common failure message below.
        if (!p.done && !p.shortages.isEmpty()) {
            // What is short is named whole, and what can be done about it offered.
            if (again) told.append(QStringLiteral("Прежнее проведение оставлено как было."));
            told.append(QStringLiteral("Требование не проведено: ") + p.why);
            // The partial document is made before the question because the question quotes how
            // many products it holds.
            const store::Document part = store::Partial(d, p.shortages);
            told.append(QStringLiteral("Да — провести то, что есть на складе (продуктов: ") + QString::number(part.lines.size()) +
                        QStringLiteral("; недостающее выдаётся потом «Дозаказом»); Нет — сначала принять поставку: откроется окно «Поставка» с "
                                       "недостающими продуктами; Отмена — ничего не проводить."));
            const prompts::Button b = prompts::message(told.join(QChar(13)), title, prompts::Icon::Question, prompts::Yes | prompts::No | prompts::Cancel);
            // "No" posts nothing and sends one supplyWanted signal for each short product.
            if (b == prompts::No)
                for (const store::Shortage& x : p.shortages) emit WindowEvents::instance().supplyWanted(x.kod);
            // Even after "Yes" nothing is posted when the store has none of the products, as the
            // partial document then has no lines.
            if (b != prompts::Yes || part.lines.isEmpty()) return;
            // The lines of the question are dropped, so the closing message tells the result of
            // the second attempt only. posted now means the partial document, whose line count
            // that message gives.
            told.clear();
            posted = part;
            partial = true;
            p = postIt(part);
        }
        // Sent before the result is looked at, so listeners hear of a refused attempt as well as a
        // posted one. The early returns above skip it.
        emit WindowEvents::instance().storeChanged();
        if (!p.done) {
            if (again) told.append(QStringLiteral("Прежнее проведение оставлено как было."));
            told.append(QStringLiteral("Требование не проведено: ") + p.why);
            return void(prompts::message(told.join(QChar(13)), title, prompts::Icon::Warning, prompts::Ok));
        }
        if (again) told.append(QStringLiteral("Прежнее проведение отменено."));
        told.append(QStringLiteral("Требование на ") + day + (partial ? QStringLiteral(" проведено частично") : QStringLiteral(" проведено")) +
                    QStringLiteral(": продуктов списано со склада — ") + QString::number(posted.lines.size()) + QLatin1Char('.'));
        if (!r.withoutPortions.isEmpty())
            told.append(QStringLiteral("Не заданы порции блюд: ") + r.withoutPortions.join(QStringLiteral(", ")) + QStringLiteral("; их продукты не списаны."));
        told += p.said;
        prompts::message(told.join(QChar(13)), title, prompts::Icon::Information, prompts::Ok);
        prompts::status(told.first());
        return;
    }
    case RequisitionHow::Csv:
    case RequisitionHow::Xlsx: {
        const std::optional<QString> folder = docs::Document_Folder(QStringLiteral("StoreFolder"), QStringLiteral("Папка таблиц для кладовщика"));
        if (!folder) return;
        QString name = docs::Pdf_File_Name({dtpDate->date().toString(QStringLiteral("yyyy-MM-dd")), cboReal->currentText(), QStringLiteral("требование")});
        name.chop(4); // the same name as its PDF, a table's suffix
        const bool book = how == RequisitionHow::Xlsx;
        const QString file = *folder + QLatin1Char('/') + name + (book ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
        // Only the workbook needs the office program; the CSV file is written without it.
        if (book && !docs::Start_Office()) return;
        QString why;
        // The workbook is written in the Store form whatever form is preferred, because this table
        // is meant for the storekeeper.
        if (book ? !docs::Requisition_To_File(r, file, &why, docs::RequisitionForm::Store) : !docs::Requisition_To_Csv(r, file, &why)) {
            prompts::message(QStringLiteral("Таблица не сохранена: ") + why, title, prompts::Icon::Warning, prompts::Ok);
            return;
        }
        prompts::message(QStringLiteral("Сохранено: ") + file, title, prompts::Icon::Information, prompts::Ok);
        prompts::status(QStringLiteral("Сохранено: ") + file);
        return;
    }
    }
}

QList<docs::SchoolMeal> frmMenu::School_Meals() { return docs::Menu_School_Meals(m_menu); }

// Writes the day's menu for the school's site. The meals first get their cycle sections and are
// then resolved, and a false answer from that step ends the command before a folder is asked for.
// The office program is started last, so a cancelled folder choice costs no wait.
void frmMenu::School_Menu()
{
    QList<docs::SchoolMeal> meals = School_Meals();
    cycle::Cycle_Sections(ShowKodReal(cboReal->currentIndex() + 1), dtpDate->date(), meals);
    if (!docs::Resolve_School_Menu(meals)) return;
    const std::optional<QString> folder =
        docs::Document_Folder(QStringLiteral("SchoolFolder"), QStringLiteral("Папка меню для сайта школы (food)"));
    if (!folder) return;
    QString school, building;
    docs::School_Names(&school, &building);
    const QString file = *folder + QLatin1Char('/') + docs::schoolFileName(dtpDate->date());
    if (!docs::Start_Office()) return;
    QString why;
    if (!docs::Save_School_Menu(file, school, building, dtpDate->date(), meals, &why)) {
        prompts::message(QStringLiteral("Меню для сайта не сохранено: ") + why, QStringLiteral("Меню"), prompts::Icon::Warning, prompts::Ok);
        return;
    }
    // What the file leaves out is said with where it went; published where the preferences say.
    QStringList leftOut = docs::School_Left_Out(meals) + menu_store::Code_Doubts();
    QStringList said{QStringLiteral("Сохранено: ") + file};
    // An empty target means the preferences ask for no publishing. A failed upload leaves the
    // saved file in place; its reason goes to the head of the omissions, which also turns the
    // closing message into a warning.
    if (const QString target = docs::Publish_Target(); !target.isEmpty()) {
        const WaitCursor wait;
        const docs::Published p = docs::Publish_File(file, target);
        if (p.done) said.append(QStringLiteral("Опубликовано: ") + p.where + QStringLiteral(" (") + QString::number(p.bytes) + QStringLiteral(" байт, проверено чтением)"));
        else leftOut.prepend(QStringLiteral("Не опубликовано: ") + p.why);
    }
    said += leftOut;
    prompts::message(said.join(QChar(13)), QStringLiteral("Меню"), leftOut.isEmpty() ? prompts::Icon::Information : prompts::Icon::Warning, prompts::Ok);
    prompts::status(said.first());
}

// Prepares the meals with the same two steps as School_Menu, so the check sees what the site file
// would be built from, but writes nothing.
void frmMenu::Norms_Check()
{
    const QString title = QStringLiteral("Проверка по нормам");
    QList<docs::SchoolMeal> meals = School_Meals();
    cycle::Cycle_Sections(ShowKodReal(cboReal->currentIndex() + 1), dtpDate->date(), meals);
    if (!docs::Resolve_School_Menu(meals)) return;
    const QDate date = dtpDate->date();
    const qint32 point = ShowKodReal(cboReal->currentIndex() + 1);
    // The group of the cycle served that day, else the one the user names.
    QString group = cycle::Served_Group(point, date);
    if (group.isEmpty()) {
        const QStringList groups = cycle::Groups();
        // The third group is offered as the default. value() gives an empty string if the list is
        // shorter, and a cancelled choice ends the check.
        const std::optional<QString> chosen = prompts::choose(title, QStringLiteral("Возрастная группа, по нормам которой проверить меню"), groups, groups.value(2));
        if (!chosen) return;
        group = *chosen;
    }
    const cycle::Report r = cycle::Check_Day(m_menu, meals, group, date);
    QStringList said;
    if (!r.note.isEmpty()) said.append(r.note);
    // The verdict depends on the findings alone. A note from the check stands above it and does
    // not by itself make the message a warning.
    if (r.findings.isEmpty()) said.append(QStringLiteral("Меню на ") + date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" соответствует нормам «") + r.norms +
                                          QStringLiteral("» (") + group + QLatin1Char(')'));
    else
        said.append(QStringLiteral("Меню на ") + date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по нормам «") + r.norms + QStringLiteral("» (") + group +
                    QStringLiteral("), замечаний ") + QString::number(r.findings.size()) + QLatin1Char(':'));
    said += r.findings;
    prompts::message(said.join(QChar(13)), title, r.findings.isEmpty() ? prompts::Icon::Information : prompts::Icon::Warning, prompts::Ok);
}

QList<docs::ListingVariant> frmMenu::Listing_Variants() { return docs::Menu_Listing(m_menu, dtpDate->date(), cboReal->currentText()); }

void frmMenu::Preview_Menu()
{
    const WaitCursor wait;
    docs::Preview_Menu(Listing_Variants());
}
