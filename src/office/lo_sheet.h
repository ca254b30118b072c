#pragma once
// LibreOffice Calc behind the spreadsheet adapter (see lo_sheet.cpp). Declared here for the
// module itself and for the benchmark's module, which compares it with bare UNO calls.
#include "core/app/spreadsheet.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <rtl/ustring.hxx>

#include <QHash>
#include <QList>
#include <QTemporaryDir>

#include <memory>

namespace lo {

using com::sun::star::uno::Reference;
namespace css = com::sun::star;

class LoSheet : public docs::Spreadsheet {
public:
    ~LoSheet() override;
    // Connects to an office already listening on pipe, a few tries; false when none is.
    bool connectTo(const QString& pipe, int tries);
    bool start(QString* why);

    bool Open(const QString& file, docs::Failure* f) override;
    bool Add_Sheet(const QString& file, const QString& name, docs::Failure* f) override;
    bool Name_Sheet(const QString& name, docs::Failure* f) override;
    bool Range_Value(const QString& ref, const QVariant& value, docs::Failure* f) override;
    bool Range_Bold(const QString& ref, bool on, docs::Failure* f) override;
    bool Cells_Value(int row, const QString& column, const QVariant& value, docs::Failure* f) override;
    bool Cells_Bold(int row, const QString& column, bool on, docs::Failure* f) override;
    bool Cells_Italic(int row, const QString& column, bool on, docs::Failure* f) override;
    bool Cells_Wrap(int row, const QString& column, bool on, docs::Failure* f) override;
    bool Merge(const QString& range, docs::Failure* f) override;
    bool Widen_To_Fit(int firstColumn, int lastColumn, docs::Failure* f) override;
    bool Column_Width(int column, double mm, docs::Failure* f) override;
    bool Fit_Rows(int firstRow, int lastRow, docs::Failure* f) override;
    bool Page_Break(int row, docs::Failure* f) override;
    bool Page_Setup(bool landscape, int pagesWide, docs::Failure* f) override;
    bool Border_Grid(docs::Failure* f) override;
    bool Cells_Format(int row, const QString& column, const QString& format, docs::Failure* f) override;
    bool Cells_Plain_Format(int row, const QString& column, const QString& format, docs::Failure* f) override;
    bool Set_Title(const QString& title, docs::Failure* f) override;
    bool Cells_Block(int row, int column, const QList<QVariantList>& rows, docs::Failure* f) override;
    QString Cells_Address(int row, const QString& column, docs::Failure* f) override;
    bool Select(const QString& range, docs::Failure* f) override;
    bool Border_Outline(docs::Failure* f) override;
    bool Border_Rows(docs::Failure* f) override;
    void Visible() override;
    void Discard() override;
    bool Save_As(const QString& file, docs::Failure* f) override;
    bool Read_Table(const QString& file, QList<QStringList>* rows, QList<docs::CellError>* errors, docs::Failure* f) override;
    // The open sheet, for a client of the same office (the benchmark's bare calls).
    Reference<css::sheet::XSpreadsheet> sheet() const { return m_sheet; }

private:
    // A file loaded hidden; how: "AsTemplate" or "ReadOnly".
    Reference<css::lang::XComponent> load(const QString& file, const char* how);
    // A Reference can be empty, so test the result with is() before using it; the same goes for
    // byCell.
    Reference<css::table::XCell> byRef(const QString& ref, docs::Failure* f);
    Reference<css::table::XCell> byCell(int row, const QString& column, docs::Failure* f);
    bool write(const Reference<css::table::XCell>& cell, const QVariant& value, docs::Failure* f);
    // UNO properties are typed, so the Any has to hold what the property expects: CharWeight is a
    // float (bold is 150, normal 100), CharPosture a FontSlant, IsTextWrapped a boolean.
    bool setProp(const Reference<css::table::XCell>& cell, const char* name, const css::uno::Any& v, docs::Failure* f);
    bool border(bool outline, docs::Failure* f);

    qint64 m_pid = 0; // soffice, leading a process group of its own
    bool m_headless = false;
    bool m_shown = false; // a workbook of ours was shown: the office is the user's to close now
    // A headless office kept between runs of the command line (TRAPEZAR_OFFICE_KEEP seconds
    // idle): found again by its pipe, left running at the end, ended by its watch when idle.
    bool m_kept = false;
    QString m_stamp; // touched at each use: the watch ends the office once it is old
    // QTemporaryDir deletes its directory when destroyed. Members go in reverse order of
    // declaration, so the UNO references below are released before the profile disappears; keep
    // this order.
    std::unique_ptr<QTemporaryDir> m_profile;
    Reference<css::uno::XComponentContext> m_ctx;
    Reference<css::frame::XDesktop2> m_desktop;
    Reference<css::sheet::XSpreadsheet> m_sheet;
    // Dropping a UNO reference does not close its document, so emptying these lists alone leaves
    // the workbooks open in the office.
    QList<Reference<css::frame::XModel>> m_unshown;
    QList<Reference<css::frame::XModel>> m_all;
    // Templates loaded hidden to copy sheets from, closed once the workbooks are shown.
    QHash<QString, Reference<css::frame::XModel>> m_sources;
    void closeSources();
    QString m_selection;
    // The cells of the open sheet already reached, by row and column: a value and its bold
    // flag then cost one remote call each, as a bare client would spend.
    QHash<qint64, Reference<css::table::XCell>> m_cells;
    // Row comes first here, while UNO's getCellByPosition takes the column first and counts both
    // from 0: B3 is position (1, 2). The qint64 key of m_cells has room for two 32-bit numbers but
    // names no sheet, so cached cells are valid only while m_sheet stays the same.
    Reference<css::table::XCell> cellAt(int row, int col);
};


} // namespace lo
