#include "core/documents/tech_card.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/costing/recipes.h"
#include "core/documents/calc_card.h"
#include "core/documents/card_sums.h"
#include "core/app/spreadsheet.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace docs {

namespace {
constexpr int TextWidth = 95;   // characters of a text line across the page
constexpr int MaxDepth = 32;    // deeper than any kitchen nests: a chain that never ends
const QString HandLine = QString(70, QLatin1Char('_'));

// A line and, for a semi-finished product, its own composition scaled to the net weight taken.
void addLine(TechCard& card, const recipes::Line& l, double factor, int depth, QStringList chain, nutrition::Cache* masses)
{
    TechRow row;
    row.depth = depth;
    row.name = l.fullName;
    row.gross = l.gross * factor;
    row.net = l.net * factor;
    if (!l.semiFinished()) {
        bool numeric = false;
        const int code = l.code.trimmed().toInt(&numeric);
        if (numeric && !masses->values.contains(code)) nutrition::Prefetch({code}, masses);
        row.unit = l.unit.trimmed().isEmpty() ? QStringLiteral("кг") : l.unit.trimmed();
        row.gramsPerUnit = nutrition::Grams_Per_Unit(l.unit.trimmed(), numeric && masses->unitMass.contains(code)
                                                                             ? std::optional(masses->unitMass.value(code))
                                                                             : std::nullopt);
        card.rows.append(row);
        return;
    }
    row.kind = TechRow::SemiFinished;
    card.rows.append(row);
    const QString key = l.subTable + QChar(0x1f) + l.fullName;
    auto problem = [&](const QString& text) {
        if (!card.problems.contains(text)) card.problems.append(text);
    };
    if (chain.contains(key) || depth >= MaxDepth) return problem(QStringLiteral("полуфабрикат «") + l.fullName + QStringLiteral("» содержит сам себя"));
    const std::optional<recipes::Dish> sub = recipes::Read_Dish(l.subTable, l.fullName);
    if (!sub) return problem(QStringLiteral("полуфабриката «") + l.fullName + QStringLiteral("» нет в базах рецептур"));
    const double out = helpers::Sum_Out(sub->output);
    if (out <= 0) return problem(QStringLiteral("у полуфабриката «") + l.fullName + QStringLiteral("» не указан выход"));
    chain.append(key);
    const qsizetype from = card.rows.size();
    for (const recipes::Line& inner : sub->lines) addLine(card, inner, row.net * 1000 / out, depth + 1, chain, masses);
    // Its own masses, as cards show them: what goes into it, and what it gives.
    double before = 0;
    bool weighed = true;
    for (qsizetype i = from; i < card.rows.size(); ++i) {
        const TechRow& t = card.rows[i];
        if (t.depth != depth + 1 || t.kind == TechRow::Mass) continue;
        if (!t.gramsPerUnit) weighed = false;
        else before += t.net * *t.gramsPerUnit / 1000;
    }
    TechRow mass;
    mass.kind = TechRow::Mass;
    mass.depth = depth + 1;
    if (weighed) {
        mass.name = QStringLiteral("Масса полуфабриката «") + l.fullName + QStringLiteral("» до тепловой обработки");
        mass.net = before;
        card.rows.append(mass);
    }
    mass.name = QStringLiteral("Выход полуфабриката «") + l.fullName + QStringLiteral("»");
    mass.net = row.net;
    card.rows.append(mass);
}

using Check = std::function<void(bool)>;

// Writes a caption and its text beneath, a line a row; an empty text leaves lines to fill by hand.
int writeSection(Spreadsheet* app, int row, const QString& caption, const QString& text, const QStringList& empty, const Check& check)
{
    Failure f;
    if (!caption.isEmpty()) {
        check(app->Cells_Value(row, QStringLiteral("1"), caption, &f));
        check(app->Cells_Bold(row, QStringLiteral("1"), true, &f));
        ++row;
    }
    const QStringList lines = text.trimmed().isEmpty() ? empty : Wrapped(text.trimmed(), TextWidth);
    QList<QVariantList> block;
    for (const QString& l : lines) block.append({l.isEmpty() ? QVariant() : QVariant(l)});
    if (!block.isEmpty()) check(app->Cells_Block(row, 1, block, &f));
    return row + int(block.size());
}

// The recipe table: its head, a row per line (a semi-finished product's composition indented
// and in italics beneath it), the output; answers the row after it.
int writeRecipe(Spreadsheet* app, int row, const TechCard& card, int portions, const Check& check)
{
    Failure f;
    const int first = row;
    const QString n = QString::number(portions);
    const QList<QVariantList> head{
        {QStringLiteral("Наименование сырья"), QStringLiteral("Расход сырья и полуфабрикатов")},
        {QVariant(), QStringLiteral("1 порц"), QVariant(), n + QStringLiteral(" порц")},
        {QVariant(), QStringLiteral("Брутто, г"), QStringLiteral("Нетто, г"), QStringLiteral("Брутто, кг"), QStringLiteral("Нетто, кг")}};
    check(app->Cells_Block(row, 1, head, &f));
    for (int r = row; r < row + 3; ++r)
        for (int c = 1; c <= 5; ++c) check(app->Cells_Bold(r, QString::number(c), true, &f));
    row += 3;
    QList<QVariantList> block;
    for (const TechRow& t : card.rows) {
        QString name = QString(2 * t.depth, QLatin1Char(' ')) + t.name;
        if (t.kind == TechRow::Mass) {
            block.append({name, QVariant(), Tenths(t.net * 1000), QVariant(), Grams(t.net * portions)});
            continue;
        }
        if (t.kind == TechRow::SemiFinished) name += QStringLiteral(" (полуфабрикат)");
        // In grams through the mass of one unit, as what it gives to eat is counted; each
        // figure rounded once from the exact weight: N portions are never the printed
        // one-portion figure times N.
        if (!t.gramsPerUnit) {
            block.append({name + QStringLiteral(" — ") + helpers::Num_Text(t.gross) + QLatin1Char(' ') + t.unit + QStringLiteral(", нет массы единицы"),
                          QVariant(), QVariant(), QVariant(), QVariant()});
            continue;
        }
        const double g = *t.gramsPerUnit;
        if (t.kind == TechRow::Product && g != 1000) name += QStringLiteral(" (") + helpers::Num_Text(t.gross) + QLatin1Char(' ') + t.unit + QLatin1Char(')');
        block.append({name, Tenths(t.gross * g), Tenths(t.net * g), Grams(t.gross * g * portions / 1000), Grams(t.net * g * portions / 1000)});
    }
    if (!block.isEmpty()) check(app->Cells_Block(row, 1, block, &f));
    for (int i = 0; i < card.rows.size(); ++i, ++row) {
        check(app->Cells_Format(row, QStringLiteral("2"), QStringLiteral("0.0"), &f));
        check(app->Cells_Format(row, QStringLiteral("3"), QStringLiteral("0.0"), &f));
        check(app->Cells_Format(row, QStringLiteral("4"), QStringLiteral("0.000"), &f));
        check(app->Cells_Format(row, QStringLiteral("5"), QStringLiteral("0.000"), &f));
        check(app->Cells_Wrap(row, QStringLiteral("1"), true, &f)); // a long name in lines, never cut
        if (card.rows[i].depth > 0 || card.rows[i].kind == TechRow::Mass)
            for (int c = 1; c <= 5; ++c) check(app->Cells_Italic(row, QString::number(c), true, &f));
        if (card.rows[i].kind == TechRow::SemiFinished) check(app->Cells_Bold(row, QStringLiteral("1"), true, &f));
    }
    // The output as the collection writes it ("150/50", a text), its mass in grams (a number),
    // and in kg for the portions.
    check(app->Cells_Plain_Format(row, QStringLiteral("2"), QStringLiteral("@"), &f));
    check(app->Cells_Block(row, 1, {{QStringLiteral("Выход"), card.output.trimmed(), card.outputGrams, QVariant(), Grams(card.outputGrams * portions / 1000)}}, &f));
    check(app->Cells_Format(row, QStringLiteral("3"), QStringLiteral("0.0"), &f));
    check(app->Cells_Format(row, QStringLiteral("5"), QStringLiteral("0.000"), &f));
    for (int c = 1; c <= 5; ++c) check(app->Cells_Bold(row, QString::number(c), true, &f));
    const QString from = app->Cells_Address(first, QStringLiteral("1"), &f);
    const QString to = app->Cells_Address(row, QStringLiteral("5"), &f);
    if (!from.isEmpty() && !to.isEmpty() && app->Select(from + QLatin1Char(':') + to, &f)) {
        check(app->Border_Outline(&f));
        app->Border_Rows(&f);
    }
    check(app->Fit_Rows(first, row, &f));
    return row + 1;
}

QStringList qualityCaptions()
{
    return {QStringLiteral("Внешний вид:"), QStringLiteral("Консистенция:"), QStringLiteral("Цвет:"), QStringLiteral("Вкус:"),
            QStringLiteral("Запах:")};
}
} // namespace

QString Lacking_Said(const nutrition::Dish& d)
{
    // A product and the figures it lacks, in the order the products come.
    QStringList products;
    QHash<QString, QStringList> of;
    for (int n = 0; n < nutrition::Count; ++n)
        for (const QString& p : d.lacking[n]) {
            if (!of.contains(p)) products.append(p);
            of[p].append(QString::fromUtf8(nutrition::column(nutrition::Nutrient(n))));
        }
    if (products.isEmpty()) return {};
    QStringList said;
    for (const QString& p : products) said.append(p + QStringLiteral(" (") + of.value(p).join(QStringLiteral(", ")) + QLatin1Char(')'));
    return QStringLiteral("Нет данных о витаминах и минералах, их значения не указаны: ") + said.join(QStringLiteral(", "));
}

QStringList Wrapped(const QString& text, int width)
{
    QStringList out;
    for (const QString& paragraph : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QString w = word;
            while (w.size() > width) { // a word longer than a line is cut
                if (!line.isEmpty()) out.append(line), line.clear();
                out.append(w.left(width));
                w = w.mid(width);
            }
            if (line.isEmpty()) line = w;
            else if (line.size() + 1 + w.size() <= width) line += QLatin1Char(' ') + w;
            else out.append(line), line = w;
        }
        out.append(line);
    }
    return out;
}

std::optional<TechCard> Tech_Card(const QString& table, const QString& dish, QString* why)
{
    const std::optional<recipes::Dish> d = recipes::Read_Dish(table, dish, why);
    if (!d) return std::nullopt;
    TechCard card;
    card.table = table;
    card.dish = d->name;
    card.number = d->code;
    card.output = d->output;
    card.outputGrams = helpers::Sum_Out(d->output);
    const QStringList chain{table + QChar(0x1f) + d->name};
    nutrition::Cache masses; // the products' masses of one unit, read once
    for (const recipes::Line& l : d->lines) addLine(card, l, 1, 0, chain, &masses);
    // The dish's mass before its last step: what its own lines put in, where each is weighed.
    double before = 0;
    bool weighed = !card.rows.isEmpty();
    for (const TechRow& t : card.rows) {
        if (t.depth != 0) continue;
        if (!t.gramsPerUnit) weighed = false;
        else before += t.net * *t.gramsPerUnit / 1000;
    }
    if (weighed) {
        TechRow mass;
        mass.kind = TechRow::Mass;
        mass.name = QStringLiteral("Масса полуфабриката блюда до тепловой обработки");
        mass.net = before;
        card.rows.append(mass);
    }
    card.nutrition = nutrition::Recipe_Nutrition(*d, nutrition::Cooking_Losses());
    for (const QString& s : recipes::Text_Sections()) card.texts.insert(s, recipes::Dish_Text(table, d->name, s));
    card.collection = card.texts.value(QStringLiteral("Сборник")).trimmed();
    if (card.collection.isEmpty()) card.collection = recipes::Collection_Text(table);
    return card;
}

TechLayout readTechLayout(TechForm form)
{
    using namespace settings::keys;
    const auto row = Layout_Number;
    TechLayout l;
    l.form = form;
    l.organisation = Name_Org.get();
    if (form == TechForm::TK) {
        l.orgCell = TkOrgCell.get();
        l.numberCell = TkNumberCell.get();
        l.titleCell = TkTitleCell.get();
        l.dishCell = TkDishCell.get();
        l.recipeCell = TkRecipeCell.get();
        l.collectionCell = TkCollectionCell.get();
        l.firstRow = row(TkFirstRow, 15);
        l.signature = TkSignature.get();
    } else {
        l.orgCell = TtkOrgCell.get();
        l.numberCell = TtkNumberCell.get();
        l.titleCell = TtkTitleCell.get();
        l.dishCell = TtkDishCell.get();
        l.firstRow = row(TtkFirstRow, 13);
        l.signature = TtkSignature.get();
        l.rawText = TtkRawText.get();
    }
    return l;
}

QString techTemplate(TechForm form) { return paths().templateFile(form == TechForm::TK ? QStringLiteral("tk.xlt") : QStringLiteral("ttk.xlt")); }

void writeTechCard(Spreadsheet* app, const TechLayout& l, const TechCard& card, int portions, const TechSheet& sheet)
{
    Failure f;
    const Check check = [&](bool ok) {
        if (!ok) told(f.description);
    };
    const QString file = techTemplate(l.form);
    if (!QFileInfo(file).isFile()) {
        prompts::Err_Msg(QStringLiteral("Нет шаблона технологической карты ") + file, QStringLiteral("frmRecipes"), QStringLiteral("Tech_Card"), 0);
        return;
    }
    if (!app) return told(QStringLiteral("не запущена программа для таблиц"));
    if (sheet.addSheet) check(app->Add_Sheet(file, sheet.sheet, &f));
    else {
        check(app->Open(file, &f));
        if (!sheet.sheet.isEmpty()) check(app->Name_Sheet(sheet.sheet, &f));
    }
    const bool tk = l.form == TechForm::TK;
    QList<QPair<QString, QString>> header{{l.orgCell, l.organisation}, {l.numberCell, card.number}, {l.dishCell, card.dish}};
    if (tk) header << qMakePair(l.recipeCell, card.number) << qMakePair(l.collectionCell, card.collection);
    for (const auto& [cell, value] : header)
        if (!cell.trimmed().isEmpty() && !value.isEmpty()) check(app->Range_Value(cell, value, &f));
    // The title whole, with its number, across the card.
    if (!l.titleCell.trimmed().isEmpty()) {
        const QString title = tk ? QStringLiteral("ТЕХНОЛОГИЧЕСКАЯ КАРТА №") : QStringLiteral("ТЕХНИКО-ТЕХНОЛОГИЧЕСКАЯ КАРТА №");
        const bool own = l.numberCell.trimmed().isEmpty() && !card.number.trimmed().isEmpty();
        check(app->Range_Value(l.titleCell, own ? title + QLatin1Char(' ') + card.number.trimmed() : title, &f));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^([A-Z]+)([0-9]+)$")).match(l.titleCell.trimmed().toUpper());
        if (m.hasMatch() && m.captured(1) == QLatin1String("A")) check(app->Merge(l.titleCell.trimmed().toUpper() + QStringLiteral(":E") + m.captured(2), &f));
    }

    using nutrition::Nutrient;
    const auto& v = card.nutrition.values;
    const QString missing = card.nutrition.missing.isEmpty()
                                ? QString()
                                : QStringLiteral("Не учтены продукты без состава: ") + card.nutrition.missing.join(QStringLiteral(", "));
    const QString texts[] = {card.texts.value(QStringLiteral("Технология")), card.texts.value(QStringLiteral("Качество")),
                             card.texts.value(QStringLiteral("Оформление")), card.texts.value(QStringLiteral("Показатели_качества"))};
    int r = l.firstRow;
    if (tk) {
        r = writeRecipe(app, r, card, portions, check) + 1;
        // What a portion gives, two columns of captions and values.
        check(app->Cells_Value(r, QStringLiteral("1"), QStringLiteral("Химический состав, витамины и микроэлементы на 1 порцию"), &f));
        check(app->Cells_Bold(r, QStringLiteral("1"), true, &f));
        ++r;
        const int half = (nutrition::Count + 1) / 2;
        // A vitamin or mineral some product has no figure for is not known: its cell stays
        // empty, never 0, and the products are named.
        const auto figure = [&](int n) { return card.nutrition.known(Nutrient(n)) ? QVariant(v[n]) : QVariant(); };
        QList<QVariantList> pairs;
        for (int i = 0; i < half; ++i) {
            QVariantList row{nutrition::caption(Nutrient(i)), figure(i)};
            if (i + half < nutrition::Count) row << nutrition::caption(Nutrient(i + half)) << QVariant() << figure(i + half);
            pairs.append(row);
        }
        check(app->Cells_Block(r, 1, pairs, &f));
        for (int i = 0; i < half; ++i) {
            check(app->Cells_Format(r + i, QStringLiteral("2"), QStringLiteral("0.00"), &f));
            check(app->Cells_Format(r + i, QStringLiteral("5"), QStringLiteral("0.00"), &f));
        }
        r += half;
        QStringList notes;
        if (!missing.isEmpty()) notes.append(missing);
        if (const QString lacking = Lacking_Said(card.nutrition); !lacking.isEmpty()) notes.append(lacking);
        for (const QString& note : notes) {
            check(app->Cells_Value(r, QStringLiteral("1"), note, &f));
            check(app->Cells_Italic(r, QStringLiteral("1"), true, &f));
            ++r;
        }
        r = writeSection(app, r + 1, QStringLiteral("Технология приготовления:"), texts[0], {HandLine, HandLine}, check);
        r = writeSection(app, r + 1, QStringLiteral("Требования к качеству:"), texts[1], qualityCaptions(), check);
        if (!texts[2].trimmed().isEmpty())
            r = writeSection(app, r + 1, QStringLiteral("Оформление, подача, реализация и хранение:"), texts[2], {}, check);
    } else {
        if (!card.collection.isEmpty() && r > 1)
            check(app->Cells_Value(r - 1, QStringLiteral("1"), QStringLiteral("Сборник рецептур: ") + card.collection, &f));
        const QString where = l.organisation.trimmed().isEmpty() ? QStringLiteral("на предприятии")
                                                                 : QStringLiteral("в организации «") + l.organisation.trimmed() + QStringLiteral("»");
        const QString area = card.texts.value(QStringLiteral("Область_применения")).trimmed().isEmpty()
                                 ? QStringLiteral("Настоящая технико-технологическая карта распространяется на блюдо «") + card.dish +
                                       QStringLiteral("», изготавливаемое и реализуемое ") + where + QLatin1Char('.')
                                 : card.texts.value(QStringLiteral("Область_применения"));
        const QString raw = card.texts.value(QStringLiteral("Требования_к_сырью")).trimmed().isEmpty() ? l.rawText
                                                                                                     : card.texts.value(QStringLiteral("Требования_к_сырью"));
        r = writeSection(app, r, QStringLiteral("1. Область применения"), area, {HandLine}, check);
        r = writeSection(app, r + 1, QStringLiteral("2. Требования к сырью"), raw, {HandLine}, check);
        r = writeSection(app, r + 1, QStringLiteral("3. Рецептура"), QString(), {}, check);
        r = writeRecipe(app, r, card, portions, check);
        r = writeSection(app, r + 1, QStringLiteral("4. Технологический процесс"), texts[0], {HandLine, HandLine}, check);
        r = writeSection(app, r + 1, QStringLiteral("5. Требования к оформлению, подаче, реализации и хранению"), texts[2], {HandLine, HandLine},
                         check);
        r = writeSection(app, r + 1, QStringLiteral("6. Показатели качества и безопасности"), QString(), {}, check);
        r = writeSection(app, r, QStringLiteral("6.1. Органолептические показатели:"), texts[1], qualityCaptions(), check);
        r = writeSection(app, r, QStringLiteral("6.2. Физико-химические и микробиологические показатели:"), texts[3], {HandLine}, check);
        r = writeSection(app, r + 1, QStringLiteral("7. Пищевая и энергетическая ценность"), QString(), {}, check);
        const QList<QVariantList> values{
            {QStringLiteral("на 1 порцию, выход ") + card.output.trimmed() + QStringLiteral(" г")},
            {nutrition::caption(nutrition::Proteins), v[nutrition::Proteins]},
            {nutrition::caption(nutrition::Fats), v[nutrition::Fats]},
            {nutrition::caption(nutrition::Carbs), v[nutrition::Carbs]},
            {nutrition::caption(nutrition::Energy), v[nutrition::Energy]},
            {QStringLiteral("Энергетическая ценность, кДж"), v[nutrition::Energy] * 4.184}};
        check(app->Cells_Block(r, 1, values, &f));
        for (int i = 1; i < values.size(); ++i) check(app->Cells_Format(r + i, QStringLiteral("2"), QStringLiteral("0.00"), &f));
        r += int(values.size());
        if (!missing.isEmpty()) {
            check(app->Cells_Value(r, QStringLiteral("1"), missing, &f));
            check(app->Cells_Italic(r, QStringLiteral("1"), true, &f));
            ++r;
        }
    }
    check(app->Cells_Value(r + 1, QStringLiteral("1"),
                           l.signature + QStringLiteral("  ____________  (подпись)  ________________  (расшифровка подписи)"), &f));
    if (sheet.show) app->Visible();
}

namespace {
// The cards into the application's workbook, a sheet each; answers how many were written.
int writeTechCards(const QList<TechDish>& dishes, TechForm form, int portions, bool* cancelled = nullptr)
{
    const TechLayout layout = readTechLayout(form);
    Spreadsheet* app = Application();
    const QString what = form == TechForm::TK ? QStringLiteral("Технологические карты") : QStringLiteral("Технико-технологические карты");
    auto progress = prompts::progress(what, what);
    progress->setMaximum(dishes.size());
    QStringList taken, problems;
    int written = 0;
    for (int i = 0; i < dishes.size(); ++i) {
        if (progress->cancelled()) {
            if (cancelled) *cancelled = true;
            break;
        }
        const TechDish& d = dishes[i];
        progress->setLabel(QStringLiteral("Карта ") + QString::number(i + 1) + QStringLiteral(" из ") + QString::number(dishes.size()) +
                           QStringLiteral(": ") + d.dish);
        QString why;
        const std::optional<TechCard> card = Tech_Card(d.table, d.dish, &why);
        if (!card) {
            problems.append(d.dish + QStringLiteral(": ") + why);
            continue;
        }
        for (const QString& p : card->problems) problems.append(d.dish + QStringLiteral(": ") + p);
        TechSheet sheet;
        sheet.sheet = sheetName(i + 1, d.dish, taken);
        taken.append(sheet.sheet);
        sheet.addSheet = written > 0;
        sheet.show = false;
        writeTechCard(app, layout, *card, portions, sheet);
        ++written;
        progress->setValue(i + 1);
    }
    progress.reset();
    if (!problems.isEmpty())
        prompts::message(QStringLiteral("Составы полуфабрикатов в картах не раскрыты:") + QChar(13) + problems.join(QChar(13)),
                         what, prompts::Icon::Warning, prompts::Ok);
    return written;
}
} // namespace

int Preview_Tech_Cards(const QList<TechDish>& dishes, TechForm form, int portions)
{
    if (dishes.isEmpty()) return 0;
    const QString file = techTemplate(form);
    if (!QFileInfo(file).isFile()) {
        prompts::Err_Msg(QStringLiteral("Нет шаблона технологической карты ") + file, QStringLiteral("frmRecipes"), QStringLiteral("Tech_Card"), 0);
        return 0;
    }
    Spreadsheet* app = Application();
    const int written = writeTechCards(dishes, form, portions);
    if (app && written > 0) app->Visible();
    prompts::status(written == dishes.size() ? QStringLiteral("Карт записано: ") + QString::number(written)
                                             : QStringLiteral("Записано карт: ") + QString::number(written) + QStringLiteral(" из ") +
                                                   QString::number(dishes.size()));
    return written;
}

bool Tech_Cards_To_Pdf(const QList<TechDish>& dishes, TechForm form, int portions, const QString& file, QString* why)
{
    Spreadsheet* app = Application();
    if (!app) return *why = QStringLiteral("не запущена программа для таблиц"), false;
    if (dishes.isEmpty()) return *why = QStringLiteral("нет блюд"), false;
    const QString templ = techTemplate(form);
    if (!QFileInfo(templ).isFile()) return *why = QStringLiteral("нет шаблона технологической карты ") + templ, false;
    bool cancelled = false;
    const int written = writeTechCards(dishes, form, portions, &cancelled);
    bool ok = written == dishes.size();
    if (!ok) *why = cancelled ? QStringLiteral("прервано") : QStringLiteral("записано карт: ") + QString::number(written) + QStringLiteral(" из ") + QString::number(dishes.size());
    Failure f;
    if (ok) app->Set_Title(form == TechForm::TK ? QStringLiteral("Технологическая карта") : QStringLiteral("Технико-технологическая карта"), &f);
    if (ok && !app->Save_As(file, &f)) {
        ok = false;
        *why = f.description;
    }
    app->Discard();
    return ok;
}

} // namespace docs
