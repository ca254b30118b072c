#pragma once
// The calculation card of one dish: its lines, their norms, prices and sums, the totals,
// the markup, the output and the signatures, written through the spreadsheet adapter
// into the card template where the settings say.

#include "core/model/menu_structures.h"

#include <QDate>
#include <QString>

#include <optional>

namespace settings {
struct Key;
}

namespace docs {

class Spreadsheet;

// Where and what a card writes: the settings of the card, read once per card.
struct CardLayout {
    QString nameOrgCell, namePopCell, nameCardCell, titleCardCell, dayCell, monthCell, yearCell, recipeCell, numCardCell,
        numCalcCell;
    QString title;
    QString priceColumn, sumColumn;
    int numColumn = 0, nameColumn = 0, normColumn = 0, firstRow = 0;
    double startSum = 0;
    double priceScale = 1, normScale = 1;
    // The prices recalculated to another unit: its factor (0 for a unit whose factor is 0).
    bool recalculated = false;
    double unitFactor = 1;
    QString totalCaption, markupCaption, saleCaption, outCaption;
    QString signatures[3];
    QString organisation, department;
};

// Reads the layout from the settings and the recalculation unit from the costing base;
// a layout number that is no number is said, and taken as 0.
CardLayout readCardLayout();

// One card: the lines of a dish as costed, the menu date, the dish's markup and its
// recipe number.
struct CardInput {
    const colBludo* lines = nullptr;
    QDate date;
    double markup = 0;
    QString recipeNumber;
    // In a batch: the sheet's name, and whether it joins the workbook opened last.
    QString sheet;
    bool addSheet = false;
    bool show = true; // a batch shows its workbook once, at its end
};

// Writes the card into a new workbook from the card template and shows it. A step that
// fails is said, and the card goes on.
void writeCard(Spreadsheet* app, const CardLayout& layout, const CardInput& card);

// The forms a card is written in: laid out by the settings, or the unified form ОП-1.
enum class CardForm { Settings, Op1 };
// The one chosen in the preferences.
CardForm Preferred_Card_Form();

// Reads the layout and writes the card into the application in force, in the form given
// (nothing: the preferred one).
void Preview_Calc(const colBludo& lines, const QDate& datDate, double dDopNac, const QString& sNumRaskl,
                  std::optional<CardForm> form = std::nullopt);

// Many cards as one workbook, a sheet per card named after its dish, with progress and
// Cancel; the layout is read once. Answers how many were written (the rest when cancelled
// are not); the workbook is shown at the end.
int Preview_Cards(QList<CardInput> cards, std::optional<CardForm> form = std::nullopt);

// The same cards into one PDF (every sheet a page or more), no window shown; false with
// why when it could not be written, or was cancelled.
bool Cards_To_Pdf(QList<CardInput> cards, const QString& file, QString* why, std::optional<CardForm> form = std::nullopt);

// The folder documents are saved to: asked the first time (and when it has gone), then
// kept in the settings ("Documents"/key). Nothing when the user cancels.
std::optional<QString> Document_Folder(const QString& key, const QString& title);
std::optional<QString> Pdf_Folder();
// A file name of the parts, joined by spaces, without the characters a name cannot hold.
QString Pdf_File_Name(const QStringList& parts);

// A sheet name from a dish name: at most 31 characters, none of []*?:/\, unique among taken.
QString sheetName(int number, const QString& dish, const QStringList& taken);

// The "#.##" pattern of the markup caption: at most two decimals, no zero before the
// separator, the separator always there (10 gives "10,", 12.5 gives "12,5").
QString hashPattern(double v);

// Says a failed step in the documents' box.
void told(const QString& description);

// A row or column number of a layout's settings: a whole number from 1; anything else is said,
// and fallback taken.
int Layout_Number(const settings::Key& key, int fallback);

} // namespace docs
