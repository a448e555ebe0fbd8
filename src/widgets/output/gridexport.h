#pragma once
// Writes a table sheet to an Excel 97-2003 workbook: a header row of the columns' captions,
// every row of the sheet in its order, each cell in its own type, then the sheet's footer.
// A grid goes through its sheet (widgets/grid/gridsheet.h), as it does to paper and .xlsx.

#include <QString>

#include <memory>

#include "xls/workbook.h"

class GridColumn;
class QProgressDialog;
class QWidget;
class TableSheet;

namespace gridexport {

// The progress of an export: a dialog with "İptal" that appears when writing takes longer
// than a moment. Rows take the first seven tenths of the bar, saving the file the rest.
class Progress
{
public:
    explicit Progress(QWidget *parent);
    ~Progress();
    // False once the user cancelled.
    bool rows(qint64 done, qint64 total);
    xls::Workbook::Progress saving();

private:
    bool step(double fraction);
    std::unique_ptr<QProgressDialog> m_dialog;
};

// An Excel number format showing what the column shows: thousands separators and the
// column's decimals, or the time with or without seconds; empty for the General format.
QString numberFormatOf(const GridColumn *column);

// A filter as the windows give it ("Microsoft Excel Belgesi (*.xls)|*.xls") in the form the
// file dialog takes.
QString dialogFilter(const QString &filter);
// The chosen name with its extension replaced by ".xls" (a name without one gets it).
QString withXlsExtension(const QString &path);
// The save dialog: default extension "xls"; the name written ends in ".xls" whatever the
// user typed, and it is that file the dialog asks about before replacing it. Empty when the
// user cancels.
QString askFileName(QWidget *parent, const QString &filter);

// Writes a sheet of one heading row; a progress dialog with a cancel button appears when it
// takes longer than a moment. False when the user cancelled (no file is left); throws
// xls::Error with the component texts when the file cannot be created or written.
bool writeSheet(TableSheet &sheet, const QString &path, QWidget *parent);

} // namespace gridexport
