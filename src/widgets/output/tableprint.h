#pragma once
// Prints a table (a grid or a pivot as laid out) on paper or into a PDF: a title block on
// every page (the company's title, the window's caption, the listed range), the heading rows
// repeated on every page, the rows in the cells' own styles, the footer after the last row,
// and "Sayfa N / M". A table too wide for a portrait page turns the page; one too wide for a
// landscape page is shrunk a little or split across pages, the fixed columns on each. Text
// stays text, so the PDF can be searched.

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "widgets/output/tablesheet.h"

class QPagedPaintDevice;
class QWidget;

namespace tableprint {

struct Title
{
    QString caption; // the window's caption
    QString company; // the company's title
    QString range;   // the listed dates or year
};

// How a table falls on pages.
struct Plan
{
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double scale = 1;           // of the fonts and widths
    std::vector<double> widths; // per column, points at scale 1
    // The columns of each page across, the fixed ones first.
    std::vector<std::vector<int>> slices;
    int rowsPerPage = 1;
    int lines = 0; // body rows and footer rows
    int pages() const { return int(slices.size()) * chunks(); }
    int chunks() const { return std::max(1, (lines + rowsPerPage - 1) / rowsPerPage); }
};

// Measures the table on the device's A4 page; the orientation is chosen unless given.
Plan makePlan(TableSheet &sheet, QPagedPaintDevice *device,
              std::optional<QPageLayout::Orientation> orientation = std::nullopt);
// Paints every page; the device's page layout must already be the plan's orientation.
void paint(TableSheet &sheet, const Title &title, QPagedPaintDevice *device, const Plan &plan);

// Writes the PDF; throws std::runtime_error with a Turkish text when the file cannot be
// written. Returns the number of pages.
int savePdf(TableSheet &sheet, const Title &title, const QString &path);

// Qt's print preview over the printer dialog; the sheet is made afresh whenever the preview
// paints, so it shows the grid as it stands.
using SheetFactory = std::function<std::unique_ptr<TableSheet>()>;
void printWithPreview(const SheetFactory &sheet, const Title &title, QWidget *parent);

// The save dialog for a PDF ("PDF Belgesi (*.pdf)"); the name gets ".pdf" when it has another
// extension. Empty when cancelled.
QString askPdfName(QWidget *parent, const QString &suggestedName);
QString withExtension(const QString &path, const QString &extension);

} // namespace tableprint
