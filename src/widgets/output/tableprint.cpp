/*
 * Lays a table out on pages and paints it. makePlan measures the texts on the target device and
 * settles orientation, scale, column slices and rows per page; Painter then follows that Plan, one
 * block of rows across its slices before the next block. Sizes are kept in points and turned into
 * device units when drawn. savePdf and printWithPreview plan on a portrait layout and then turn
 * the device to the plan's orientation, which has to happen before painting because the row count
 * was worked out for that page.
 */
#include "widgets/output/tableprint.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "data/formats.h"
#include "widgets/output/savedialog.h"

namespace tableprint {

namespace {

constexpr double kMarginMm = 10;
constexpr double kBodyPt = 8;     // body text at scale 1
constexpr double kPadPt = 3;      // inside a cell, left and right
constexpr double kMinFitScale = 0.8; // below this a table is split instead of shrunk
// The scale of a table split across pages. Widths are kept at scale 1, so 450 points of room hold
// 500 points of columns.
constexpr double kSplitScale = 0.9;
constexpr int kMeasuredRows = 3000; // enough to know how wide a column's texts run
const QColor kHeaderFill(0xE6, 0xE6, 0xE6);
const QColor kFooterFill(0xF2, 0xF2, 0xF2);
const QColor kLine(0x99, 0x99, 0x99);

QFont baseFont(double points, bool bold = false)
{
    // The fonts package the program depends on has every Turkish letter.
    QFont f(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans")
                                                                    : QFont().family());
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Measures text on the device that will print it. QFontMetricsF answers in device units, and
// dividing by k gives points: at 600 dots per inch k is about 8.33. The device is not owned and
// must outlive this.
struct Metrics
{
    explicit Metrics(QPaintDevice *device) : k(device->logicalDpiX() / 72.0), device(device) {}
    double k; // device units per point
    QPaintDevice *device;
    double width(const QFont &f, const QString &s) const
    {
        return QFontMetricsF(f, device).horizontalAdvance(s) / k;
    }
    double height(const QFont &f) const { return QFontMetricsF(f, device).height() / k; }
};

QPageLayout pageLayout(QPageLayout::Orientation o)
{
    return QPageLayout(QPageSize(QPageSize::A4), o, QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

// The heights and gaps repeat those of paintTitle, so a change in one belongs in the other too, or
// the rows planned for a page no longer match the space left for them.
double titleHeight(const Metrics &m, const Title &t)
{
    double h = m.height(baseFont(14, true)) + 4;
    if (!t.company.isEmpty())
        h += m.height(baseFont(11, true)) + 2;
    if (!t.range.isEmpty())
        h += m.height(baseFont(10)) + 2;
    return h + 6;
}

double rowHeight(const Metrics &m, double scale)
{
    // Used both for planning and for painting. The 4 points of air shrink with the font, so the
    // row keeps its proportions.
    return m.height(baseFont(kBodyPt * scale)) + 4 * scale;
}

double pageFooterHeight(const Metrics &m)
{
    return m.height(baseFont(8)) + 6;
}

// Columns by width, the fixed ones first on every page across.
std::vector<std::vector<int>> slicesFor(const std::vector<double> &widths, int fixed, double room)
{
    const int n = int(widths.size());
    // A sheet may report more fixed columns than it has columns; the loops below index widths by
    // this count.
    fixed = std::clamp(fixed, 0, n);
    double fixedWidth = 0;
    for (int c = 0; c < fixed; ++c)
        fixedWidth += widths[size_t(c)];
    // Fixed columns that leave no room for the rest are not repeated.
    if (fixed > 0 && fixedWidth > room / 2) {
        // With 500 points of room, fixed columns of 260 would leave less than half for the others,
        // so they flow as ordinary columns and appear once.
        fixed = 0;
        fixedWidth = 0;
    }
    std::vector<std::vector<int>> slices;
    std::vector<int> current;
    double used = fixedWidth;
    auto startSlice = [&] {
        current.clear();
        for (int c = 0; c < fixed; ++c)
            current.push_back(c);
        used = fixedWidth;
    };
    startSlice();
    for (int c = fixed; c < n; ++c) {
        // A slice is closed only when it holds a column besides the fixed ones, so a column wider
        // than the room still gets a page instead of leaving an empty slice. Example: room 100 and
        // widths 20 (fixed), 50, 40, 30 give {0, 1} since 70 + 40 is too much, then {0, 2, 3} at
        // 90.
        if (used + widths[size_t(c)] > room && int(current.size()) > fixed) {
            slices.push_back(current);
            startSlice();
        }
        current.push_back(c);
        used += widths[size_t(c)];
    }
    // A table with no columns, or with nothing but fixed ones, still gets one slice, which keeps
    // the page count above zero.
    if (int(current.size()) > fixed || slices.empty())
        slices.push_back(current);
    return slices;
}

} // namespace

Plan makePlan(TableSheet &sheet, QPagedPaintDevice *device, std::optional<QPageLayout::Orientation> orientation)
{
    const Metrics m(device);
    const int columns = sheet.columnCount();
    const int rows = sheet.rowCount();

    // Each column as wide as its widest text and its caption, measured in the font and on the
    // device that print them: at a shrunk scale, and on a printer of a few hundred dots per
    // inch, glyph widths do not shrink in proportion, and a width taken at full size cut
    // "16.12.2026" to "16.12.20…" in the preview while the PDF showed it whole.
    std::vector<SheetRow> header(size_t(sheet.headerRowCount())), footer(size_t(sheet.footerRowCount()));
    for (int r = 0; r < sheet.headerRowCount(); ++r)
        header[size_t(r)] = sheet.headerRow(r);
    for (int r = 0; r < sheet.footerRowCount(); ++r)
        footer[size_t(r)] = sheet.footerRow(r);
    // Later rows are not measured; a text there that is wider than its column is cut with an
    // ellipsis by paintRow.
    const int measuredRows = std::min(rows, kMeasuredRows);
    std::vector<SheetRow> body(static_cast<size_t>(measuredRows));
    for (int r = 0; r < measuredRows; ++r)
        sheet.row(r, body[size_t(r)]);
    // Widths in points at scale 1 that hold every text at `scale`.
    auto widthsAt = [&](double scale) {
        const QFont plain = baseFont(kBodyPt * scale);
        const QFont bold = baseFont(kBodyPt * scale, true);
        // The minimum grows with the scale and is divided by it again below, so a column of empty
        // texts keeps at least 12 points at scale 1 plus its padding.
        std::vector<double> need(size_t(columns), 12.0 * scale);
        auto measure = [&](const SheetRow &row, bool isHeader) {
            for (int c = 0; c < columns && c < int(row.size()); ++c) {
                const SheetCell &cell = row[size_t(c)];
                // A merged text has the room of several columns and must not widen its first one
                // alone, and the cells under it do not set a width either.
                if (cell.columnSpan > 1 || cell.coveredFromLeft || cell.coveredFromAbove)
                    continue;
                // A row drawn in bold (a total row's style) needs the room its bold text takes.
                const bool isBold = isHeader || cell.bold || (cell.style && cell.style->bold);
                need[size_t(c)] = std::max(need[size_t(c)], m.width(isBold ? bold : plain, cell.text));
            }
        };
        for (const SheetRow &row : header)
            measure(row, true);
        for (const SheetRow &row : body)
            measure(row, false);
        for (const SheetRow &row : footer)
            measure(row, true);
        std::vector<double> out(static_cast<size_t>(columns));
        // Dividing by the scale turns the measured width back to scale 1, and the painter
        // multiplies it again. A text of 72 points measured at 0.9 gives 73 / 0.9 + 6 = 87.1;
        // drawn, that is 78.4 points: the text, the spare point and 5.4 of padding.
        for (int c = 0; c < columns; ++c)
            // A point to spare: text is laid out in whole device pixels.
            out[size_t(c)] = (need[size_t(c)] + 1) / scale + 2 * kPadPt;
        return out;
    };
    auto sum = [](const std::vector<double> &w) { return std::accumulate(w.begin(), w.end(), 0.0); };

    Plan plan;
    plan.widths = widthsAt(1);
    const double total = sum(plan.widths);

    QPageLayout layout = device->pageLayout();
    if (orientation) {
        plan.orientation = *orientation;
    } else {
        // Portrait is tried first. An A4 page with 10 mm margins is about 538 points wide in
        // portrait and 785 in landscape, so a table of 600 points turns the page.
        layout.setOrientation(QPageLayout::Portrait);
        plan.orientation = total <= layout.paintRect(QPageLayout::Point).width() ? QPageLayout::Portrait
                                                                                : QPageLayout::Landscape;
    }
    layout.setOrientation(plan.orientation);
    const QRectF area = layout.paintRect(QPageLayout::Point);
    const double room = area.width();
    // Three cases follow. With 785 points of room, a table up to 785 prints at full size, one up
    // to about 981 (785 / 0.8) is tried at a smaller scale, and a wider one is split at once.
    if (total <= room) {
        plan.scale = 1;
        plan.slices = slicesFor(plan.widths, 0, room);
    } else if (total * kMinFitScale <= room) {
        // Shrunk to fit: measured again at that size, and shrunk a little more while the
        // smaller font still needs more than the page holds.
        double scale = room / total;
        std::vector<double> widths = widthsAt(scale);
        // Each round multiplies the scale by room over the width actually needed: at 0.87, a table
        // taking 800 of 785 points goes to about 0.854. It ends when the table fits, at the
        // smallest scale allowed, or after eight rounds, since glyph widths shrink unevenly and
        // need not settle.
        for (int i = 0; i < 8 && sum(widths) * scale > room && scale > kMinFitScale; ++i) {
            scale = std::max(kMinFitScale, scale * room / (sum(widths) * scale));
            widths = widthsAt(scale);
        }
        // Tested again because the loop can also end without a fit; the table is then split at the
        // larger split scale.
        if (sum(widths) * scale <= room) {
            plan.scale = scale;
            plan.widths = widths;
            // The room given is the sum of the widths itself, so that rounding in room / scale
            // cannot push the last column onto a page of its own.
            plan.slices = slicesFor(plan.widths, 0, sum(widths));
        } else {
            plan.scale = kSplitScale;
            plan.widths = widthsAt(kSplitScale);
            // The widths are in points at scale 1, so the page's room is brought to the same
            // measure.
            plan.slices = slicesFor(plan.widths, sheet.fixedColumns(), room / kSplitScale);
        }
    } else {
        plan.scale = kSplitScale;
        plan.widths = widthsAt(kSplitScale);
        plan.slices = slicesFor(plan.widths, sheet.fixedColumns(), room / kSplitScale);
    }

    // Room for the fullest title block, whatever this one holds.
    const Title fullest{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X")};
    const double rh = rowHeight(m, plan.scale);
    const double bodyHeight = area.height() - titleHeight(m, fullest) - pageFooterHeight(m) - sheet.headerRowCount() * rh;
    // The remainder goes unused: 400 points of body and rows of 13.5 give 29 rows. At least one
    // row is set even when the headings fill the page, because chunks() divides by this number.
    plan.rowsPerPage = std::max(1, int(std::floor(bodyHeight / rh)));
    // Footer rows are counted as lines after the body, so they may run on to a further page like
    // any other row.
    plan.lines = rows + sheet.footerRowCount();
    return plan;
}

namespace {

// Paints one table by a finished Plan. It keeps references to the sheet, the title and the plan,
// so it must not outlive them; paint() creates one for a single run. The print time is read once,
// which gives the pages the same stamp even when painting passes a minute.
class Painter
{
public:
    Painter(TableSheet &sheet, const Title &title, QPagedPaintDevice *device, const Plan &plan)
        : m_sheet(sheet), m_title(title), m_device(device), m_plan(plan), m_m(device),
          m_body(baseFont(kBodyPt * plan.scale)), m_bold(baseFont(kBodyPt * plan.scale, true)),
          m_rowHeight(rowHeight(m_m, plan.scale)), m_printedAt(QDateTime::currentDateTime())
    {
    }

    void run()
    {
        QPainter p;
        // A device that cannot start painting, such as a PDF whose path cannot be written, is
        // reported here before any page is drawn.
        if (!p.begin(m_device))
            throw std::runtime_error("PDF dosyası oluşturulamıyor");
        const int pages = m_plan.pages();
        const int slices = int(m_plan.slices.size());
        int page = 0;
        // With two slices, rows of the first block fill pages 1 and 2 and those of the second
        // block pages 3 and 4, so pages that belong side by side follow each other.
        for (int chunk = 0; chunk < m_plan.chunks(); ++chunk)
            for (int s = 0; s < slices; ++s) {
                // begin() has already opened the first page; a call for it would leave a blank
                // sheet in front.
                if (page > 0)
                    m_device->newPage();
                paintPage(p, chunk, m_plan.slices[size_t(s)], ++page, pages);
            }
        p.end();
    }

private:
    double k() const { return m_m.k; }
    // The step from points to device units for rectangles. Lines and pen widths are multiplied by
    // k() where they are drawn.
    QRectF dev(double x, double y, double w, double h) const { return QRectF(x * k(), y * k(), w * k(), h * k()); }

    void paintPage(QPainter &p, int chunk, const std::vector<int> &columns, int page, int pages)
    {
        const QRectF area = m_device->pageLayout().paintRect(QPageLayout::Point);
        const double left = 0, width = area.width();
        // The painter's origin is the printable area's corner.
        double y = paintTitle(p, width);

        double tableWidth = 0;
        for (int c : columns)
            tableWidth += m_plan.widths[size_t(c)] * m_plan.scale;
        const double x0 = left;

        for (int r = 0; r < m_sheet.headerRowCount(); ++r) {
            paintRow(p, m_sheet.headerRow(r), columns, x0, y, true, r == 0, kHeaderFill, true);
            y += m_rowHeight;
        }
        const int first = chunk * m_plan.rowsPerPage;
        const int last = std::min(m_plan.lines, first + m_plan.rowsPerPage);
        const int rows = m_plan.lines - m_sheet.footerRowCount();
        SheetRow row;
        for (int line = first; line < last; ++line) {
            if (line < rows) {
                m_sheet.row(line, row);
                // The page's first line is marked so that a cell merged with the row above, now on
                // an earlier page, gets its top edge again and any text it carries.
                paintRow(p, row, columns, x0, y, false, line == first, QColor(), false);
            } else {
                paintRow(p, m_sheet.footerRow(line - rows), columns, x0, y, false, line == first, kFooterFill,
                         true);
            }
            y += m_rowHeight;
        }
        // The table's bottom edge.
        p.setPen(QPen(kLine, 0.5 * k()));
        // The rows draw their sides and top edges, so the last one on the page would otherwise
        // stay open below.
        p.drawLine(QPointF(x0 * k(), y * k()), QPointF((x0 + tableWidth) * k(), y * k()));

        p.setFont(baseFont(8));
        p.setPen(Qt::black);
        // Placed from the bottom of the printable area, so it stays at one height however few rows
        // the page holds.
        const double fy = area.height() - m_m.height(baseFont(8));
        p.drawText(dev(0, fy, width, m_m.height(baseFont(8))), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Sayfa %1 / %2").arg(page).arg(pages));
        p.drawText(dev(0, fy, width, m_m.height(baseFont(8))), Qt::AlignLeft | Qt::AlignVCenter,
                   formats::date(m_printedAt.date()) + QLatin1Char(' ') + formats::time(m_printedAt.time(), false));
    }

    double paintTitle(QPainter &p, double width)
    {
        double y = 0;
        // An empty text takes neither height nor gap, and what follows moves up. The plan reserved
        // room for all three lines, so a shorter title leaves space at the bottom and does not
        // change the rows per page.
        auto line = [&](const QString &text, const QFont &font, double gap) {
            if (text.isEmpty())
                return;
            const double h = m_m.height(font);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(dev(0, y, width, h), Qt::AlignHCenter | Qt::AlignVCenter, text);
            y += h + gap;
        };
        line(m_title.company, baseFont(11, true), 2);
        line(m_title.caption, baseFont(14, true), 4);
        line(m_title.range, baseFont(10), 2);
        return y + 6;
    }

    void paintRow(QPainter &p, const SheetRow &row, const std::vector<int> &columns, double x, double y, bool header,
                  bool firstOnPage, const QColor &fill, bool bold)
    {
        const double h = m_rowHeight;
        const QPen line(kLine, 0.5 * k());
        for (size_t i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            const double w0 = m_plan.widths[size_t(c)] * m_plan.scale;
            const SheetCell empty;
            const SheetCell &cell = c < int(row.size()) ? row[size_t(c)] : empty;
            // A covered cell is passed over only when the column to its left is on this page too.
            // Where a slice starts in the middle of a span, the cell is drawn, so the row has no
            // hole there.
            const bool continuesLeft = cell.coveredFromLeft && i > 0 && columns[i - 1] == c - 1;
            const bool continuesAbove = cell.coveredFromAbove && !firstOnPage;
            if (continuesLeft) {
                x += w0;
                continue;
            }
            // A heading merged over the next columns takes their room on this page.
            double w = w0;
            // Stops at the first column that is not covered or not adjacent on this page. A
            // heading over columns 2 to 4 in a slice ending with column 3 gets the widths of 2 and
            // 3.
            for (size_t j = i + 1; j < columns.size() && columns[j] == columns[j - 1] + 1; ++j) {
                const int cj = columns[j];
                if (cj >= int(row.size()) || !row[size_t(cj)].coveredFromLeft)
                    break;
                w += m_plan.widths[size_t(cj)] * m_plan.scale;
            }
            const QRectF r = dev(x, y, w, h);
            QColor background = fill;
            QColor text = Qt::black;
            bool isBold = bold || cell.bold;
            // The cell's own colours win over the row's fill and black text, while bold adds up: a
            // style cannot make a footer row's text plain.
            if (cell.style) {
                if (cell.style->background.isValid())
                    background = cell.style->background;
                if (cell.style->text.isValid())
                    text = cell.style->text;
                isBold = isBold || cell.style->bold;
            }
            // Body rows pass an invalid colour, so without a background in the cell's style the
            // paper shows through.
            if (background.isValid())
                p.fillRect(r, background);
            p.setPen(line);
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.drawLine(r.topRight(), r.bottomRight());
            if (!continuesAbove)
                p.drawLine(r.topLeft(), r.topRight());
            if (!continuesAbove && !cell.text.isEmpty()) {
                const QFont &font = isBold ? m_bold : m_body;
                // An alignment of zero means the cell sets none, and the column's is used. A
                // heading over several columns is centred whatever either says.
                Qt::Alignment align = cell.alignment ? cell.alignment : columnAlign(c);
                if (header && cell.columnSpan > 1)
                    align = Qt::AlignHCenter;
                const QRectF inner = r.adjusted(kPadPt * m_plan.scale * k(), 0, -kPadPt * m_plan.scale * k(), 0);
                p.setFont(font);
                p.setPen(text);
                // Cut to the width between the paddings, in the font it is drawn with. This
                // catches texts from rows that were not measured and merged texts that did not
                // count for a width.
                const QString shown = QFontMetricsF(font, m_device).elidedText(cell.text, Qt::ElideRight, inner.width());
                p.drawText(inner, int((align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), shown);
            }
            // The columns a span covers move x on by themselves.
            x += w0;
        }
    }

    Qt::Alignment columnAlign(int c)
    {
        // Filled on first use and kept for the run, so the sheet is not asked for its columns
        // again at each cell.
        if (m_align.empty())
            for (int i = 0; i < m_sheet.columnCount(); ++i)
                m_align.push_back(m_sheet.column(i).alignment);
        return m_align[size_t(c)];
    }

    TableSheet &m_sheet;
    const Title &m_title;
    QPagedPaintDevice *m_device;
    const Plan &m_plan;
    // Must stay declared before m_rowHeight: members are initialized in this order, and the row
    // height is measured through it.
    Metrics m_m;
    QFont m_body, m_bold;
    double m_rowHeight;
    QDateTime m_printedAt;
    std::vector<Qt::Alignment> m_align;
};

} // namespace

void paint(TableSheet &sheet, const Title &title, QPagedPaintDevice *device, const Plan &plan)
{
    Painter(sheet, title, device, plan).run();
}

int savePdf(TableSheet &sheet, const Title &title, const QString &path)
{
    QPdfWriter writer(path);
    // Set before planning, because the resolution decides the font metrics that makePlan measures
    // with.
    writer.setResolution(600);
    writer.setTitle(title.caption);
    writer.setCreator(QStringLiteral("Kalvora"));
    writer.setPageLayout(pageLayout(QPageLayout::Portrait));
    const Plan plan = makePlan(sheet, &writer);
    // Has to come before paint(), which opens the first page and reads the printable area from
    // this layout.
    writer.setPageLayout(pageLayout(plan.orientation));
    paint(sheet, title, &writer, plan);
    return plan.pages();
}

void printWithPreview(const SheetFactory &makeSheet, const Title &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title.caption);
    printer.setCreator(QStringLiteral("Kalvora"));
    {
        // This sheet and its plan serve just to choose the orientation the preview opens with, and
        // are gone before the dialog runs.
        std::unique_ptr<TableSheet> sheet = makeSheet();
        printer.setPageLayout(pageLayout(QPageLayout::Portrait));
        const Plan plan = makePlan(*sheet, &printer);
        printer.setPageLayout(pageLayout(plan.orientation));
    }
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printPreview"));
    dialog.setWindowTitle(title.caption);
    // The lambda refers to locals and parameters of this function, which holds because exec() does
    // not return until the dialog is closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        // The user may have turned the page in the preview: keep that.
        std::unique_ptr<TableSheet> sheet = makeSheet();
        // Planned again on each request, as the target's resolution or page and the grid's rows
        // may differ from the time before.
        const Plan plan = makePlan(*sheet, target, target->pageLayout().orientation());
        paint(*sheet, title, target, plan);
    });
    dialog.exec();
}

QString withExtension(const QString &path, const QString &extension)
{
    const QFileInfo fi(path);
    // The part after the last dot is the suffix. For "xls", "liste.XLS" stays as it is,
    // "liste.csv" becomes "liste.xls" and "liste" gets ".xls" added; "a.b.csv" becomes "a.b.xls".
    const QString suffix = fi.suffix();
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    // The extra 1 takes the dot away along with the suffix.
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QLatin1Char('.') + extension;
}

QString askPdfName(QWidget *parent, const QString &suggestedName)
{
    savedialog::Request r;
    r.objectName = QStringLiteral("pdfSaveDialog");
    r.kind = QStringLiteral("pdf");
    r.filter = QStringLiteral("PDF Belgesi (*.pdf)");
    r.defaultSuffix = QStringLiteral("pdf");
    r.suggestedName = suggestedName;
    // The save dialog applies this to the choice before it looks for an existing file, so the
    // question about replacing names the .pdf that savePdf will be given.
    r.writtenName = [](const QString &path) { return withExtension(path, QStringLiteral("pdf")); };
    return savedialog::ask(parent, r);
}

} // namespace tableprint
