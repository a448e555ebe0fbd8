#pragma once
// Writes a table to an Excel 2007+ workbook (.xlsx): the heading rows, every row, the footer,
// each cell in its own type (numbers, dates and times as such) with the column's number
// format and the cell's look. Grids without merged headings are streamed row by row, so a
// million rows take little memory; rows beyond one sheet go on in further sheets.

#include <QString>

#include <functional>

class QWidget;
class TableSheet;

namespace tablexlsx {

// Rows a sheet holds, headings and footer included.
constexpr int kSheetRows = 1'048'576;

// Reports rows written so far; false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// False when cancelled (no file is left); throws xls::Error with a Turkish text when the
// file cannot be created or written.
bool write(TableSheet &sheet, const QString &path, const QString &sheetName = QStringLiteral("Sayfa"),
           const Progress &progress = {});

// With a progress dialog that has "İptal" and appears when writing takes a moment.
bool writeWithProgress(TableSheet &sheet, const QString &path, QWidget *parent);

// The save dialog ("Excel 2007+ Belgesi (*.xlsx)"); the name gets ".xlsx" when it has another
// extension. Empty when cancelled.
QString askFileName(QWidget *parent, const QString &suggestedName);

} // namespace tablexlsx
