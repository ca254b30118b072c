/*
 * Builds the settings form, fills it from the stored settings and saves each change as it is made,
 * with no button to confirm. Most fields save through their own keys object; the template texts
 * and the markup go through SaveParam, which uses the focused field's object name as the key.
 * Form_Load raises loading while it fills the fields, so that the handlers do not store what was
 * just read. The recalculation choice and its unit list are refreshed each time the window becomes
 * active.
 */
#include "ui/lists/preferences_window.h"

#include "core/model/reference_lists.h"
#include "core/store/ledger.h"

#include "ui/shell/number_keys.h"

#include <QTimer>

#include "core/model/menu_structures.h"
#include "core/app/helpers.h"
#include "core/model/supplies.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"
#include "core/costing/nutrition.h"
#include "core/documents/school_menu.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QGroupBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace settings;

frmFeat::frmFeat(QWidget* parent) : ChildWindow(QStringLiteral("Настройки"), false, parent, false)
{
    setObjectName(QStringLiteral("frmFeat"));
    auto* body = new QWidget(this);
    Set_Body(body);
    auto* box = new QVBoxLayout(body);
    chkBrutto = new QCheckBox(QStringLiteral("Использовать вместо сохранности массу &брутто в базе продуктов"), body);
    chkBrutto->setObjectName(QStringLiteral("chkBrutto"));
    box->addWidget(chkBrutto);
    auto* fraCalc = new QGroupBox(QStringLiteral("Шаблон калькуляции"), body);
    fraCalc->setObjectName(QStringLiteral("fraCalc"));
    auto* inner = new QVBoxLayout(fraCalc);
    // Makes one labelled template field. Its object name is also the settings key that SaveParam
    // writes, so renaming the widget would store the text elsewhere.
    auto text = [&](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), fraCalc);
        auto* t = new QPlainTextEdit(fraCalc);
        t->setObjectName(QString::fromUtf8(name));
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setFixedHeight(Twips_To_Px(500, this));
        l->setBuddy(t);
        inner->addWidget(l);
        inner->addWidget(t);
        connect(t, &QPlainTextEdit::textChanged, this, &frmFeat::SaveParam);
        return t;
    };
    summ100bl = text("summ100bl", "Строка - '&Общая стоимость 100 блюд':");
    sale1bl = text("sale1bl", "Строка '&Продажная цена 1 блюда':");
    out = text("out", "Строка - 'В&ыход в готовом виде':");
    ZavTit = text("ZavTit", "Строка - '&Зав. производством':");
    EconTit = text("EconTit", "Строка - '&Экономист по ценам':");
    DirTit = text("DirTit", "Строка - '&Директор':");
    box->addWidget(fraCalc);
    auto* nacRow = new QHBoxLayout;
    auto* nacLabel = new QLabel(QStringLiteral("Общая на&ценка"), body);
    GlobalNac = new QLineEdit(body);
    GlobalNac->setObjectName(QStringLiteral("GlobalNac"));
    GlobalNac->setAlignment(Qt::AlignRight);
    nacLabel->setBuddy(GlobalNac);
    // The spin box holds whole percents and only feeds GlobalNac, which may hold a fraction and is
    // the value that gets stored.
    UpDown1 = new QSpinBox(body);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(0, 1000); // no minus sign can be typed, so no markups below 0
    UpDown1->setSingleStep(1);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UpDown1->setFixedWidth(Twips_To_Px(300, this));
    nacRow->addWidget(nacLabel);
    nacRow->addWidget(GlobalNac);
    nacRow->addWidget(UpDown1);
    nacRow->addWidget(new QLabel(QStringLiteral("%"), body));
    box->addLayout(nacRow);
    auto* severalRow = new QHBoxLayout;
    auto* severalLabel = new QLabel(QStringLiteral("Цена продукта &нескольких поставщиков"), body);
    cSeveral = new QComboBox(body);
    cSeveral->setObjectName(QStringLiteral("cSeveral"));
    // In the order of the stored values 0, 1, 2.
    cSeveral->addItems({QStringLiteral("не выбирается (по нулю)"), QStringLiteral("последней поставки"), QStringLiteral("средняя")});
    severalLabel->setBuddy(cSeveral);
    severalRow->addWidget(severalLabel);
    severalRow->addWidget(cSeveral, 1);
    box->addLayout(severalRow);
    auto* reRow = new QHBoxLayout;
    chkReCalc = new QCheckBox(QStringLiteral("Пересчитывать стоимость"), body);
    chkReCalc->setObjectName(QStringLiteral("chkReCalc"));
    chkReCalc->setToolTip(QStringLiteral("Пересчитывать стоимость за 1 ед. в калькуляции из базовых единиц"));
    cEDI = new QComboBox(body);
    cEDI->setObjectName(QStringLiteral("cEDI"));
    reRow->addWidget(chkReCalc);
    reRow->addWidget(cEDI);
    box->addLayout(reRow);
    // Cooking losses of the nutrients, in percent.
    auto* fraLoss = new QGroupBox(QStringLiteral("Потери при тепловой обработке, %"), body);
    fraLoss->setObjectName(QStringLiteral("fraLoss"));
    auto* lossRow = new QHBoxLayout(fraLoss);
    // The order must match the shown array in Form_Load, which fills txtLoss by index.
    for (nutrition::Nutrient n : {nutrition::Proteins, nutrition::Fats, nutrition::Carbs, nutrition::C}) {
        // The label is the part of the caption before its first comma, in lower case: a caption
        // like "Белки, г" would give "белки". Vitamin C has a label of its own.
        auto* l = new QLabel(n == nutrition::C ? QStringLiteral("вит. C") : nutrition::caption(n).section(QLatin1Char(','), 0, 0).toLower(), fraLoss);
        auto* t = new QLineEdit(fraLoss);
        // This name is also the key under which the loss is stored, built from the nutrient's
        // column name.
        t->setObjectName(QStringLiteral("Потери_") + QString::fromUtf8(nutrition::column(n)));
        t->setAlignment(Qt::AlignRight);
        t->setFixedWidth(Twips_To_Px(700, this));
        l->setBuddy(t);
        lossRow->addWidget(l);
        lossRow->addWidget(t);
        txtLoss.append(t);
        // The value is checked when editing ends, not at each key, so a half-typed number raises
        // no message. t and n are captured by value, as both are locals of the loop.
        connect(t, &QLineEdit::editingFinished, this, [this, t, n] {
            if (loading) return;
            bool ok = false;
            const double v = helpers::Typed_Num(t->text(), &ok);
            // Both ends are allowed: 0 and 100 are stored, 100.5 is refused and the field goes
            // back to the loss in force.
            if (!ok || v < 0 || v > 100) {
                prompts::message(QStringLiteral("Потери — число от 0 до 100"), QStringLiteral("Настройки"), prompts::Icon::Warning, prompts::Ok);
                t->setText(helpers::Num_Text(nutrition::Cooking_Losses()[n]));
                return;
            }
            Reg_Save(Calc, t->objectName(), helpers::Num_Text(v));
        });
    }
    lossRow->addStretch();
    box->addWidget(fraLoss);
    // The organisation: its names, its department and codes (the unified form's), a row each.
    auto* org = new QFormLayout;
    // These fields are not tied to SaveParam; the connections below store them through their keys
    // objects, so here the object name is not a key.
    auto orgLine = [&](const char* name, const char* caption) {
        auto* t = new QLineEdit(body);
        t->setObjectName(QString::fromUtf8(name));
        org->addRow(QString::fromUtf8(caption), t);
        return t;
    };
    tOrgName = orgLine("tOrgName", "Название организации");
    txtName_Pop = orgLine("txtName_Pop", "Название предприятия");
    txtDepartment = orgLine("txtDepartment", "Подразделение (ОП-1)");
    box->addLayout(org);
    auto* codesRow = new QHBoxLayout;
    auto code = [&](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), body);
        auto* t = new QLineEdit(body);
        t->setObjectName(QString::fromUtf8(name));
        l->setBuddy(t);
        codesRow->addWidget(l);
        codesRow->addWidget(t, 1);
        return t;
    };
    txtOKPO = code("txtOKPO", "по ОК&ПО");
    txtOKDP = code("txtOKDP", "по ОК&ДП");
    box->addLayout(codesRow);
    auto* formRow = new QHBoxLayout;
    auto* formLabel = new QLabel(QStringLiteral("&Форма калькуляционной карточки"), body);
    cCardForm = new QComboBox(body);
    cCardForm->setObjectName(QStringLiteral("cCardForm"));
    // In the order of the stored values 0, 1.
    cCardForm->addItems({QStringLiteral("по настройкам шаблона calc.xlt"), QStringLiteral("унифицированная форма ОП-1")});
    formLabel->setBuddy(cCardForm);
    formRow->addWidget(formLabel);
    formRow->addWidget(cCardForm, 1);
    box->addLayout(formRow);
    auto* reqRow = new QHBoxLayout;
    auto* reqLabel = new QLabel(QStringLiteral("Форма &требования"), body);
    cReqForm = new QComboBox(body);
    cReqForm->setObjectName(QStringLiteral("cReqForm"));
    // In the order of the stored values 0, 1.
    cReqForm->addItems({QStringLiteral("меню-требование 0504202 (бюджетное учреждение)"), QStringLiteral("требование на склад")});
    reqLabel->setBuddy(cReqForm);
    reqRow->addWidget(reqLabel);
    reqRow->addWidget(cReqForm, 1);
    box->addLayout(reqRow);
    auto* person = new QFormLayout;
    txtStorePerson = new QLineEdit(body);
    txtStorePerson->setObjectName(QStringLiteral("txtStorePerson"));
    person->addRow(QStringLiteral("Материально ответственное лицо"), txtStorePerson);
    cValuation = new QComboBox(body);
    cValuation->setObjectName(QStringLiteral("cValuation"));
    // In the order of the stored values 0, 1.
    cValuation->addItems({QStringLiteral("ФИФО (по себестоимости первых по времени поступлений)"), QStringLiteral("по средней себестоимости")});
    person->addRow(QStringLiteral("Оценка запасов склада"), cValuation);
    chkOneStore = new QCheckBox(QStringLiteral("Один склад на все точки реализации"), body);
    chkOneStore->setObjectName(QStringLiteral("chkOneStore"));
    person->addRow(QString(), chkOneStore);
    cSupplyStore = new QComboBox(body);
    cSupplyStore->setObjectName(QStringLiteral("cSupplyStore"));
    person->addRow(QStringLiteral("Поставки принимает склад точки"), cSupplyStore);
    box->addLayout(person);
    // The school file's meal of each menu variant, kept by the variant's name; a variant named
    // like a meal is that meal.
    fraMeals = new QGroupBox(QStringLiteral("Меню для сайта школы: приём пищи варианта меню"), body);
    fraMeals->setObjectName(QStringLiteral("fraMeals"));
    // The layout belongs to fraMeals from here on. Show_Meals gets it back and casts it to
    // QFormLayout, so the type must stay the same in both places.
    new QFormLayout(fraMeals);
    box->addWidget(fraMeals);
    // Where the school's file is published; the site's login in a file of the user's own.
    auto* publish = new QFormLayout;
    txtPublish = new QLineEdit(body);
    txtPublish->setObjectName(QStringLiteral("txtPublish"));
    txtPublish->setPlaceholderText(QStringLiteral("папка, https://сайт/food/ или sftp://сайт/food/"));
    publish->addRow(QStringLiteral("Публиковать меню для сайта школы"), txtPublish);
    txtNetrc = new QLineEdit(body);
    txtNetrc->setObjectName(QStringLiteral("txtNetrc"));
    txtNetrc->setPlaceholderText(QDir::homePath() + QStringLiteral("/.netrc"));
    publish->addRow(QStringLiteral("Логин и пароль сайта — в файле (.netrc)"), txtNetrc);
    box->addLayout(publish);
    // Each change of the text is stored at once, trimmed; the field itself keeps the spaces as
    // typed.
    connect(txtPublish, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!loading) keys::SchoolPublish.save(t.trimmed());
    });
    connect(txtNetrc, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!loading) keys::SchoolNetrc.save(t.trimmed());
    });
    box->addStretch();

    // The key is stored the other way round: a checked box writes "False". Form_Load turns it
    // back, so any stored value but "True" shows the box checked.
    connect(chkBrutto, &QCheckBox::stateChanged, this, [this](int state) {
        if (state == Qt::Unchecked || state == Qt::Checked)
            keys::boolProcUseInBase.save(state == Qt::Checked ? QStringLiteral("False") : QStringLiteral("True"));
    });
    // clicked comes from the user and not from setChecked, which is why Form_Activate has to call
    // the handler itself.
    connect(chkReCalc, &QCheckBox::clicked, this, &frmFeat::chkReCalc_Click);
    // activated comes only when the user picks an entry, so refilling the list in Show_EDI does
    // not store a unit.
    connect(cEDI, qOverload<int>(&QComboBox::activated), this, &frmFeat::cEDI_Click);
    connect(GlobalNac, &QLineEdit::textChanged, this, &frmFeat::SaveParam);
    // Connected after the entries were added: the first one added makes the index 0, and that
    // change could otherwise be stored over the user's setting. The other boxes using this signal
    // follow the same order.
    connect(cSeveral, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!loading && i >= 0) keys::SeveralSuppliers.save(QString::number(i));
    });
    GlobalNac->installEventFilter(this);
    // The focus has to move first, since SaveParam stores whatever field has it. At 15 the field
    // gets "15", and that text is saved under the field's name.
    connect(UpDown1, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (loading) return;
        GlobalNac->setFocus();
        GlobalNac->setText(QString::number(v));
        GlobalNac->selectAll();
        SaveParam();
    });
    connect(tOrgName, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!loading) keys::Name_Org.save(t);
    });
    connect(txtName_Pop, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!loading) keys::Name_Pop.save(t);
    });
    // The three fields are stored alike, trimmed, so a table of field and key replaces three
    // connections. key is copied by an explicit capture, as C++17 does not let a lambda capture a
    // structured binding directly.
    for (auto [edit, key] : {std::pair{txtDepartment, &keys::Department}, std::pair{txtOKPO, &keys::OKPO}, std::pair{txtOKDP, &keys::OKDP}})
        connect(edit, &QLineEdit::textChanged, this, [this, key = key](const QString& t) {
            if (!loading) key->save(t.trimmed());
        });
    connect(cCardForm, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!loading && i >= 0) keys::CardForm.save(QString::number(i));
    });
    connect(cReqForm, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!loading && i >= 0) keys::RequisitionForm.save(QString::number(i));
    });
    connect(txtStorePerson, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!loading) keys::StorePerson.save(t.trimmed());
    });
    connect(cValuation, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!loading && i >= 0) keys::StoreValuation.save(QString::number(i));
    });
    connect(chkOneStore, &QCheckBox::toggled, this, [this](bool on) {
        // Done before the loading test, so the store list follows the check box even while the
        // form is being filled.
        cSupplyStore->setEnabled(!on);
        if (!loading) keys::OneStore.save(on ? QStringLiteral("True") : QStringLiteral("False"));
    });
    connect(cSupplyStore, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        // The point's id is stored, not its place in the list, which shifts when points are added
        // or removed.
        if (!loading && i >= 0) keys::SupplyStore.save(cSupplyStore->itemData(i).toString());
    });
}

void frmFeat::Form_Load()
{
    // Taller and wider than of old: it holds the price rule, the cooking losses and the
    // unified form's codes too.
    resize(Twips_To_Px(7600, this), Twips_To_Px(12400, this));
    // From here to the reset below, setText, setCurrentIndex and setValue send their signals as
    // usual, and the handlers return early. A field filled outside this stretch would be written
    // back to the settings.
    loading = true;
    const bool brutto = keys::boolProcUseInBase.get() != QLatin1String("True");
    summ100bl->setPlainText(keys::summ100bl.get());
    sale1bl->setPlainText(keys::sale1bl.get());
    out->setPlainText(keys::out.get());
    ZavTit->setPlainText(keys::ZavTit.get());
    EconTit->setPlainText(keys::EconTit.get());
    DirTit->setPlainText(keys::DirTit.get());
    tOrgName->setText(keys::Name_Org.get());
    txtName_Pop->setText(keys::Name_Pop.get());
    txtDepartment->setText(keys::Department.get());
    txtOKPO->setText(keys::OKPO.get());
    txtOKDP->setText(keys::OKDP.get());
    // Only "1" chooses the second form; an empty or unknown value falls back to the first. The
    // next box follows the same rule.
    cCardForm->setCurrentIndex(keys::CardForm.get().trimmed() == QLatin1String("1") ? 1 : 0);
    cReqForm->setCurrentIndex(keys::RequisitionForm.get().trimmed() == QLatin1String("1") ? 1 : 0);
    txtStorePerson->setText(keys::StorePerson.get());
    cValuation->setCurrentIndex(store::Valuation() == store::Method::Average ? 1 : 0);
    chkOneStore->setChecked(store::One_Store());
    cSupplyStore->clear();
    for (const lists::Point& p : lists::Points()) cSupplyStore->addItem(p.name, p.id);
    // findData gives -1 when the receiving store is not among the points, and qMax then shows the
    // first one. That is display only: the key changes when the user picks an entry.
    cSupplyStore->setCurrentIndex(qMax(0, cSupplyStore->findData(store::Receiving_Store())));
    // Set directly as well, because toggled is not sent when the check box already had the stored
    // state.
    cSupplyStore->setEnabled(!store::One_Store());
    GlobalNac->setText(helpers::Fixed_Text(Global_Nac(), 2));
    // The fraction is cut off: a markup of 12.5 shows 12 here beside the full value in GlobalNac.
    // Without loading, the spin box would write that 12 back over it.
    UpDown1->setValue(int(Global_Nac()));
    cSeveral->setCurrentIndex(int(Several_Suppliers()));
    Show_Meals();
    txtPublish->setText(keys::SchoolPublish.get());
    txtNetrc->setText(keys::SchoolNetrc.get());
    const nutrition::Values losses = nutrition::Cooking_Losses();
    const nutrition::Nutrient shown[] = {nutrition::Proteins, nutrition::Fats, nutrition::Carbs, nutrition::C};
    // txtLoss and shown go by the same index, in the order in which the constructor made the
    // fields.
    for (int i = 0; i < txtLoss.size(); ++i) txtLoss[i]->setText(helpers::Num_Text(losses[shown[i]]));
    loading = false;
    // Its click logic stores the key again, as the check box's own change does.
    chkBrutto->setChecked(!brutto);
    // setChecked signals only a real change. Going through the opposite state makes sure one is
    // sent, and the second call leaves the value that was read as the one stored.
    chkBrutto->setChecked(brutto);
    Form_Activate();
}

// Builds one row per menu variant that has a name. The rows are thrown away and made anew on each
// call, so the method can be repeated.
void frmFeat::Show_Meals()
{
    auto* rows = static_cast<QFormLayout*>(fraMeals->layout());
    while (rows->rowCount() > 0) rows->removeRow(0);
    // removeRow deleted the boxes along with their rows, so the old pointers must go too.
    cMeals.clear();
    for (const QString& name : Menu_Names()) {
        if (name.trimmed().isEmpty()) continue;
        auto* c = new QComboBox(fraMeals);
        // The numbers follow the boxes made, so a blank variant name leaves no gap in them.
        c->setObjectName(QStringLiteral("cMeal_") + QString::number(cMeals.size() + 1));
        // A variant whose name settles its meal gets a disabled box with that single entry, and
        // nothing is stored for it.
        const QString named = docs::namedMeal(name);
        if (!named.isEmpty()) {
            c->addItem(named);
            c->setEnabled(false);
        } else {
            // This entry carries an empty string as its data, so picking it stores an empty meal
            // for the variant.
            c->addItem(QStringLiteral("спрашивать"), QString());
            for (const QString& m : docs::schoolMeals()) c->addItem(m, m);
            c->addItem(QString::fromUtf8(docs::NotInSchoolFile), QString::fromUtf8(docs::NotInSchoolFile));
            // A kept meal that is not among the entries gives -1 and is shown as the first entry,
            // the one for asking.
            c->setCurrentIndex(qMax(0, c->findData(docs::Kept_Meal(name))));
            // The box and the variant's name are captured by value, as both locals are gone when
            // the user picks; the connection ends when the box is deleted.
            connect(c, qOverload<int>(&QComboBox::activated), this, [c, name](int i) {
                if (i >= 0) docs::Keep_Meal(name, c->itemData(i).toString());
            });
        }
        rows->addRow(name, c);
        cMeals.append(c);
    }
}

bool frmFeat::event(QEvent* e)
{
    // The setting and the units are read again whenever the window becomes active, so changes made
    // meanwhile in other windows show up. The base class still gets the event.
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return ChildWindow::event(e);
}

void frmFeat::Form_Activate()
{
    // Empty or non-numeric text converts to 0 and so counts as off. The click handler called below
    // then writes the key back as a plain 0 or 1.
    const bool on = keys::bReCalcPrice.get().trimmed().toInt() != 0;
    chkReCalc->setChecked(on);
    chkReCalc_Click();
}

// Stores the switch and brings the unit list in line with it. Switching off only disables the
// list; the stored unit code stays and is chosen again when the switch is next turned on.
void frmFeat::chkReCalc_Click()
{
    keys::bReCalcPrice.save(chkReCalc->isChecked() ? 1 : 0);
    if (!chkReCalc->isChecked()) {
        cEDI->setEnabled(false);
        return;
    }
    cEDI->setEnabled(true);
    // Show_EDI takes the wanted unit's code from this property, so it must be set before the call.
    cEDI->setProperty("tag", keys::lCodeReCalc.get());
    Show_EDI(cEDI, true);
}

// Fills the box with the units in the order of Unit_List, which cEDI_Click relies on to turn an
// index back into a code. With bTestDef the unit whose code is in the tag is chosen; otherwise
// none is.
void frmFeat::Show_EDI(QComboBox* cTarget, bool bTestDef)
{
    const QList<NamedCode> units = Unit_List();
    cTarget->clear();
    if (units.isEmpty()) return;
    const int wanted = cTarget->property("tag").toString().toInt();
    int chosen = -1;
    for (const NamedCode& u : units) {
        cTarget->addItem(u.name);
        if (bTestDef && u.code == wanted) chosen = cTarget->count() - 1;
    }
    // No unit stored, or one no unit has: none shown as chosen (a box shows its first otherwise).
    const bool was = loading;
    loading = true;
    cTarget->setCurrentIndex(chosen);
    // The earlier value is put back, not simply false, so a caller that is itself filling the form
    // keeps its guard.
    loading = was;
}

// Stores the code of the chosen unit. The unit list is read again and its length compared with the
// box: if they differ, say 12 units against 11 entries, the index may mean another unit, so
// nothing is stored, the user is told "12-11" and the box is refilled.
void frmFeat::cEDI_Click()
{
    if (loading) return;
    const QList<NamedCode> units = Unit_List();
    const int n = int(units.size());
    if (n < 1) return;
    if (n == cEDI->count()) {
        if (cEDI->currentIndex() >= 0) keys::lCodeReCalc.save(QString::number(units[cEDI->currentIndex()].code));
        return;
    }
    prompts::Err_Msg(QStringLiteral("База ед. измерений была модифицирована!") + QChar(13) + QStringLiteral("Повторите действие") + QChar(13) +
                         QString::number(n) + QLatin1Char('-') + QString::number(cEDI->count()),
                     QString(), QString(), 0);
    Show_EDI(cEDI, true);
}

// Stores the text of the focused field under that field's object name: typing in sale1bl writes
// the key "sale1bl". The sender is not looked at, so code that changes a field itself must give it
// the focus first, as the spin box handler does.
void frmFeat::SaveParam()
{
    if (loading) return;
    QWidget* focus = QApplication::focusWidget();
    // With no focus there is no name to store under, and a focused check box is not a text
    // setting.
    if (!focus || focus->objectName().startsWith(QLatin1String("chk"), Qt::CaseInsensitive)) return;
    QString text;
    if (auto* t = qobject_cast<QPlainTextEdit*>(focus)) text = t->toPlainText();
    else if (auto* l = qobject_cast<QLineEdit*>(focus)) text = l->text();
    else return;
    Reg_Save(Calc, focus->objectName(), text);
}

// Rewrites the markup with two decimals when the field loses the focus, so a typed 7 is shown and
// stored as 7 with two zeros after the separator. Text that is not a number is left as it stands.
void frmFeat::GlobalNac_Validate()
{
    bool ok = false;
    const double v = helpers::Typed_Num(GlobalNac->text(), &ok);
    if (!ok) return;
    const QString t = helpers::Fixed_Text(v, 2);
    // Validation comes while the focus is already on its way elsewhere: store by name.
    loading = true;
    GlobalNac->setText(t);
    loading = false;
    Reg_Save(Calc, GlobalNac->objectName(), t);
}

// Watches GlobalNac alone: selects its text on entry, formats it on leaving and screens the typed
// keys. Returning true swallows an event; focus events go on to the field, which needs them for
// its cursor.
bool frmFeat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GlobalNac) {
        if (event->type() == QEvent::FocusIn) {
            // A click places the cursor after the focus arrives: select once it has.
            GlobalNac->selectAll();
            QTimer::singleShot(0, GlobalNac, &QLineEdit::selectAll);
        } else if (event->type() == QEvent::FocusOut) {
            GlobalNac_Validate();
        } else if (event->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(event)->text();
            // True means that the helper has dealt with the key itself, so the field must not get
            // it a second time.
            if (helpers::Decimal_Key(GlobalNac, t)) return true;
            // Keys without text, such as the arrows, pass through; a character that Key_Num
            // refuses is dropped before it reaches the field.
            if (!t.isEmpty() && !helpers::Key_Num(t.at(0).unicode())) return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}
