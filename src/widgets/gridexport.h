#pragma once
// Writes what a grid view shows to an Excel 97-2003 workbook: a header row of the visible
// columns' captions, every shown row in the view's order after its filter, each cell in its
// own type, then the footer's totals.

#include <QString>

class GridColumn;
class GridView;
class QWidget;

namespace gridexport {

// An Excel number format showing what the column shows: thousands separators and the
// column's decimals, or the time with or without seconds; empty for the General format.
QString numberFormatOf(const GridColumn *column);

// A filter as the windows give it ("Microsoft Excel Belgesi (*.xls)|*.xls") in the form the
// file dialog takes.
QString dialogFilter(const QString &filter);
// The chosen name with its extension replaced by ".xls" (a name without one gets it).
QString withXlsExtension(const QString &path);
// The save dialog: default extension "xls", no question before replacing a file. Empty when
// the user cancels.
QString askFileName(QWidget *parent, const QString &filter);

// Writes the view; a progress dialog with a cancel button appears when it takes longer than
// a moment. False when the user cancelled (no file is left); throws xls::Error with the
// component texts when the file cannot be created or written.
bool writeGrid(GridView *view, const QString &path, QWidget *parent);

// The whole command: dialog, then write. Failures are shown in the general error box by the
// caller's guard (xls::Error is a std::exception).
void exportWithDialog(GridView *view, QWidget *parent, const QString &filter);

} // namespace gridexport
