/*
 * Draws a pivot table in a scroll area with fixed headings at the top and left, and lets the user
 * open and close groups. Measuring turns fonts and texts into column widths and a row height, and
 * painting, scrolling and hit testing all compute their positions from these. The vertical scroll
 * bar counts lines, the horizontal one pixels. Mouse and menu actions change only the table, whose
 * signals bring the grid up to date, so the stored widths must be measured before geometry is
 * used.
 */
#include "widgets/pivot/pivotgrid.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <numeric>

namespace {

constexpr int kPad = 4;
// Room around a text: padding on both sides and a little more, so that no text is elided by
// a pixel of rounding.
constexpr int kRoom = 2 * kPad + 4;
// Odd, so that the strokes of the plus and minus have an exact middle pixel.
constexpr int kButton = 9;
constexpr int kMaxHeadingWidth = 420;
constexpr int kMinDataWidth = 50;

const QColor kGroupTotal(0xF2, 0xF2, 0xF2);
const QColor kGrandTotal(0xE3, 0xE3, 0xE3);
const QColor kCellLine(0xD0, 0xD0, 0xD0);

// Adds the elements from `from` up to but not including `to`. Both ends are clamped to the
// vector's size, but `from` must not exceed `to`.
int sum(const std::vector<int> &v, size_t from, size_t to)
{
    return std::accumulate(v.begin() + qsizetype(std::min(from, v.size())),
                           v.begin() + qsizetype(std::min(to, v.size())), 0);
}

void drawButton(QPainter &p, const QRect &r, bool expanded, const QPalette &pal)
{
    p.save();
    p.setPen(pal.color(QPalette::Dark));
    p.setBrush(pal.color(QPalette::Base));
    // A one pixel pen draws the outline one pixel beyond the rectangle at the right and bottom, so
    // the rectangle is shrunk to keep the button at its size.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::Text));
    const int cy = r.top() + r.height() / 2;
    const int cx = r.left() + r.width() / 2;
    p.drawLine(r.left() + 2, cy, r.right() - 2, cy);
    // A minus when open; the second stroke makes it a plus when closed.
    if (!expanded)
        p.drawLine(cx, r.top() + 2, cx, r.bottom() - 2);
    p.restore();
}

} // namespace

QString PivotGrid::expandText() { return QStringLiteral("Genişlet"); }
QString PivotGrid::collapseText() { return QStringLiteral("Daralt"); }
QString PivotGrid::expandAllText() { return QStringLiteral("Tümünü Genişlet"); }
QString PivotGrid::collapseAllText() { return QStringLiteral("Tümünü Daralt"); }

PivotGrid::PivotGrid(QWidget *parent) : QAbstractScrollArea(parent), m_table(new PivotTable(this))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // New contents or formats change the texts and so the widths. Opening or closing a group
    // changes only the number of lines, so for layoutChanged the scroll bars and a repaint are
    // enough and the columns do not jump.
    connect(m_table, &PivotTable::rebuilt, this, &PivotGrid::measure);
    connect(m_table, &PivotTable::formatChanged, this, &PivotGrid::measure);
    connect(m_table, &PivotTable::layoutChanged, this, [this] {
        updateScrollBars();
        viewport()->update();
    });
    // Fills the width lists before the first paint or mouse event; hitTest reads the first heading
    // width without checking for an empty list.
    measure();
}

// At least 1, so that a pivot without data fields still has a column to draw and the count can be
// used as a divisor.
int PivotGrid::dataFieldCount() const
{
    return std::max<int>(1, int(m_table->fields(PivotArea::Data).size()));
}

// Each column line repeats all data fields: 5 lines with 2 fields make 10 columns.
int PivotGrid::dataColumnCount() const
{
    return m_table->layout().lineCount(PivotAxis::Columns) * dataFieldCount();
}

int PivotGrid::headerHeight() const
{
    // One row for each column level and one more for the captions of the row and data fields.
    return (m_table->layout().levels(PivotAxis::Columns) + 1) * m_rowHeight;
}

int PivotGrid::headingAreaWidth() const
{
    return sum(m_headingWidths, 0, m_headingWidths.size());
}

// Widths follow the texts: every distinct value of a level (not every line), the captions,
// and the grand total, the widest number of a field that sums positive amounts.
void PivotGrid::measure()
{
    const QFontMetrics fm(font());
    QFont boldFont = font();
    boldFont.setBold(true);
    const QFontMetrics bfm(boldFont);
    m_rowHeight = fm.height() + 6;
    const PivotTable &t = *m_table;
    const PivotLayout &l = t.layout();
    const QString toplam = QStringLiteral(" Toplam");

    const QList<PivotField *> rowFields = t.fields(PivotArea::Row);
    const int levels = l.levels(PivotAxis::Rows);
    m_headingWidths.assign(size_t(levels), 0);
    // Widths that the titles of totals need. They are kept apart because such a title can spread
    // over several heading columns.
    std::vector<int> totalWidths(size_t(levels), 0);
    for (int level = 0; level < levels; ++level) {
        int w = 40;
        if (level < rowFields.size()) {
            w = std::max({w, rowFields[level]->width(), bfm.horizontalAdvance(rowFields[level]->caption()) + kRoom});
            // The innermost level has nothing to open, so only the outer ones need room for a
            // button.
            const int button = level < rowFields.size() - 1 ? kButton + kPad : 0;
            int widest = 0;
            for (const QString &text : t.levelTexts(PivotAxis::Rows, level))
                widest = std::max(widest, fm.horizontalAdvance(text));
            w = std::max(w, widest + button + kRoom);
            totalWidths[size_t(level)] = widest + fm.horizontalAdvance(toplam) + kRoom;
        }
        m_headingWidths[size_t(level)] = std::min(w, kMaxHeadingWidth);
    }
    // A total's title spans its level and those inside it; the grand total's spans them all.
    totalWidths[0] = std::max(totalWidths[0], bfm.horizontalAdvance(t.grandTotalCaption(PivotAxis::Rows)) + kRoom);
    // The columns from a level inwards must together hold that level's total title. A shortfall
    // goes to the last column, which belongs to each of these spans: with columns of 80 and 60 and
    // a need of 170, it grows by 30. The sum is taken anew for each level, so earlier growth
    // counts.
    for (int level = 0; level < levels; ++level) {
        const int have = sum(m_headingWidths, size_t(level), size_t(levels));
        const int need = std::min(totalWidths[size_t(level)], kMaxHeadingWidth * (levels - level));
        if (need > have)
            m_headingWidths.back() += need - have;
    }

    const QList<PivotField *> dataFields = t.fields(PivotArea::Data);
    const int d = dataFieldCount();
    m_dataWidths.assign(size_t(d), kMinDataWidth);
    for (int i = 0; i < dataFields.size(); ++i)
        m_dataWidths[size_t(i)] = std::max({kMinDataWidth, dataFields[i]->width(),
                                            bfm.horizontalAdvance(dataFields[i]->caption()) + kRoom,
                                            bfm.horizontalAdvance(t.cellText(0, 0, i)) + kRoom});
    // A column value stands over its data fields together.
    int widestValue = bfm.horizontalAdvance(t.grandTotalCaption(PivotAxis::Columns));
    const QList<PivotField *> columnFields = t.fields(PivotArea::Column);
    for (int level = 0; level < columnFields.size(); ++level) {
        // The outer levels need room for the button and for the word added to a group total's
        // title.
        const int extra = level < columnFields.size() - 1 ? kButton + kPad + fm.horizontalAdvance(toplam) : 0;
        for (const QString &text : t.levelTexts(PivotAxis::Columns, level))
            widestValue = std::max(widestValue, fm.horizontalAdvance(text) + extra);
    }
    widestValue += kRoom;
    int together = sum(m_dataWidths, 0, m_dataWidths.size());
    if (widestValue > together) {
        const int more = widestValue - together;
        // Spreads the shortfall evenly, the remainder going to the first fields one pixel each: 7
        // pixels over 3 fields become 3, 2 and 2. The sum then matches `together` exactly, as the
        // column arithmetic requires.
        for (int i = 0; i < d; ++i)
            m_dataWidths[size_t(i)] += more / d + (i < more % d ? 1 : 0);
        together = widestValue;
    }
    // The width of one column line with all its data fields. It must equal the sum of
    // m_dataWidths, since columnLeft and firstVisibleDataColumn mix the two.
    m_dataLineWidth = together;
    updateScrollBars();
    viewport()->update();
}

void PivotGrid::updateScrollBars()
{
    const PivotLayout &l = m_table->layout();
    // Only lines that fit completely are counted, so the last line can be scrolled fully into
    // view. A viewport of 310 with 60 of headings and rows of 20 shows 12, and 30 lines then give
    // a maximum of 18.
    const int visible = std::max(1, (viewport()->height() - headerHeight()) / std::max(1, m_rowHeight));
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, std::max(0, l.lineCount(PivotAxis::Rows) - visible));
    v->setPageStep(visible);
    v->setSingleStep(1);
    QScrollBar *h = horizontalScrollBar();
    const int dataWidth = l.lineCount(PivotAxis::Columns) * m_dataLineWidth;
    const int shown = std::max(1, viewport()->width() - headingAreaWidth());
    h->setRange(0, std::max(0, dataWidth - shown));
    h->setPageStep(shown);
    h->setSingleStep(20);
}

// Left edge in viewport coordinates, possibly behind the row headings when scrolled. With headings
// 100 wide, fields of 60 and 80 and no scrolling, column 3 starts at 100 + 140 + 60 = 300.
int PivotGrid::columnLeft(int dataColumn) const
{
    const int d = dataFieldCount();
    return headingAreaWidth() + (dataColumn / d) * m_dataLineWidth
           + sum(m_dataWidths, 0, size_t(dataColumn % d)) - horizontalScrollBar()->value();
}

// Lines scrolled off the top get positions above the header's lower edge, which spans starting out
// of view depend on.
int PivotGrid::lineTop(int line) const
{
    return headerHeight() + (line - verticalScrollBar()->value()) * m_rowHeight;
}

// Jumps to the column line by division, then steps through its fields until one reaches past the
// scroll position. With fields of 60 and 80 scrolled by 210, it starts at column 2 with left edge
// 140, passes it because it ends at 200, and returns 3.
int PivotGrid::firstVisibleDataColumn() const
{
    const int d = dataFieldCount();
    const int x = horizontalScrollBar()->value();
    int column = (x / std::max(1, m_dataLineWidth)) * d;
    int left = (x / std::max(1, m_dataLineWidth)) * m_dataLineWidth;
    while (column < dataColumnCount() && left + m_dataWidths[size_t(column % d)] <= x) {
        left += m_dataWidths[size_t(column % d)];
        ++column;
    }
    return column;
}

// The full rectangle of a merged heading, including what is scrolled out of view. The heading's
// last line and level are inclusive, hence the added ones. Callers clip it or shift text into view
// themselves.
QRect PivotGrid::spanRect(PivotAxis axis, const PivotLayout::Heading &h) const
{
    if (axis == PivotAxis::Rows) {
        const int x = sum(m_headingWidths, 0, size_t(h.firstLevel));
        const int w = sum(m_headingWidths, size_t(h.firstLevel), size_t(h.lastLevel) + 1);
        return QRect(x, lineTop(h.firstLine), w, (h.lastLine - h.firstLine + 1) * m_rowHeight);
    }
    const int d = dataFieldCount();
    const int x = columnLeft(h.firstLine * d);
    return QRect(x, h.firstLevel * m_rowHeight, (h.lastLine - h.firstLine + 1) * m_dataLineWidth,
                 (h.lastLevel - h.firstLevel + 1) * m_rowHeight);
}

// The button sits where the heading's text starts in the part of the span that is in view.
QRect PivotGrid::buttonRectIn(PivotAxis axis, const QRect &span) const
{
    if (axis == PivotAxis::Rows) {
        // When the span begins above the visible area, the button moves down to the area's edge,
        // so a group can be closed without scrolling back to its start.
        const int top = std::max(span.top(), headerHeight());
        return QRect(span.left() + kPad, top + (m_rowHeight - kButton) / 2, kButton, kButton);
    }
    const int left = std::max(span.left(), headingAreaWidth());
    return QRect(left + kPad, span.top() + (m_rowHeight - kButton) / 2, kButton, kButton);
}

QRect PivotGrid::headingRect(PivotAxis axis, int line, int level) const
{
    const PivotLayout &l = m_table->layout();
    if (line < 0 || line >= l.lineCount(axis) || level < 0 || level >= l.levels(axis))
        return {};
    const QRect r = spanRect(axis, l.heading(axis, line, level));
    const QRect area = axis == PivotAxis::Rows
                           ? QRect(0, headerHeight(), headingAreaWidth(), viewport()->height() - headerHeight())
                           : QRect(headingAreaWidth(), 0, viewport()->width() - headingAreaWidth(), headerHeight());
    // Cut to the heading area of its axis, so a heading scrolled out of view gives an empty
    // rectangle.
    return r.intersected(area);
}

QRect PivotGrid::expandButtonRect(PivotAxis axis, int line, int level) const
{
    const PivotLayout &l = m_table->layout();
    if (line < 0 || line >= l.lineCount(axis) || level < 0 || level >= l.levels(axis))
        return {};
    const PivotLayout::Heading h = l.heading(axis, line, level);
    if (!h.expandable)
        return {};
    // Unlike headingRect, the result is not cut to the visible area.
    return buttonRectIn(axis, spanRect(axis, h));
}

void PivotGrid::scrollToLine(int line)
{
    QScrollBar *v = verticalScrollBar();
    if (line < v->value())
        v->setValue(line);
    else if (line >= v->value() + v->pageStep())
        v->setValue(line - v->pageStep() + 1);
}

// Finds the heading under a viewport position. Data cells, the corner, the data field captions and
// the space past the last line return early, before `valid` is set, so callers must check it
// before using the heading.
PivotGrid::Hit PivotGrid::hitTest(const QPoint &pos) const
{
    Hit hit;
    const PivotLayout &l = m_table->layout();
    const int areaWidth = headingAreaWidth();
    if (pos.x() < areaWidth && pos.y() >= headerHeight()) {
        const int line = verticalScrollBar()->value() + (pos.y() - headerHeight()) / m_rowHeight;
        if (line >= l.lineCount(PivotAxis::Rows))
            return hit;
        int level = 0;
        // `x` is the right edge of the current level. The level is advanced while the position
        // lies beyond it, and the first condition stops at the last level, so the index stays
        // within the list.
        for (int x = m_headingWidths[0]; level + 1 < int(m_headingWidths.size()) && pos.x() >= x;
             x += m_headingWidths[size_t(++level)]) {
        }
        hit.axis = PivotAxis::Rows;
        hit.heading = l.heading(PivotAxis::Rows, line, level);
    } else if (pos.x() >= areaWidth && pos.y() < l.levels(PivotAxis::Columns) * m_rowHeight) {
        // Back to a position within the scrolled contents, so that dividing by the line width
        // gives the column line.
        const int x = pos.x() - areaWidth + horizontalScrollBar()->value();
        const int line = x / std::max(1, m_dataLineWidth);
        if (line >= l.lineCount(PivotAxis::Columns))
            return hit;
        hit.axis = PivotAxis::Columns;
        hit.heading = l.heading(PivotAxis::Columns, line, pos.y() / m_rowHeight);
    } else {
        return hit;
    }
    hit.valid = true;
    // Uses the same shifted rectangle as the painting, so a click counts exactly where the button
    // is drawn.
    hit.onButton = hit.heading.expandable
                   && buttonRectIn(hit.axis, spanRect(hit.axis, hit.heading)).contains(pos);
    return hit;
}

// ---------------------------------------------------------------------------------------------

void PivotGrid::paintHeadingCell(QPainter &p, PivotAxis axis, const PivotLayout::Heading &h, const QRect &clip)
{
    // The whole span is filled and outlined, also where it lies out of view; the caller must have
    // set the clip.
    const QRect r = spanRect(axis, h);
    const QPalette &pal = palette();
    p.fillRect(r, h.total ? (h.node == 0 ? kGrandTotal : kGroupTotal) : pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());

    // The text keeps to the part of the span in view, so a tall group's name stays readable.
    const QRect shown = r.intersected(clip);
    // A row heading's text takes one row at the top of the visible part, level with the button. A
    // column heading's text uses the visible width instead.
    QRect text = axis == PivotAxis::Rows ? QRect(r.left(), shown.top(), r.width(), m_rowHeight)
                                         : QRect(shown.left(), r.top(), shown.width(), r.height());
    if (h.expandable) {
        const QRect b = buttonRectIn(axis, r);
        drawButton(p, b, h.expanded, pal);
        text.setLeft(b.right() + kPad);
    }
    QFont f = font();
    f.setBold(h.total && h.node == 0);
    p.setFont(f);
    p.setPen(pal.color(QPalette::ButtonText));
    // Beside a button the text starts at the left; only column headings without one are centred.
    const Qt::Alignment align = axis == PivotAxis::Rows || h.expandable ? Qt::AlignLeft | Qt::AlignVCenter
                                                                        : Qt::AlignCenter;
    const QRect inner = text.adjusted(kPad, 0, -kPad, 0);
    p.drawText(inner, int(align), p.fontMetrics().elidedText(h.text, Qt::ElideRight, inner.width()));
}

void PivotGrid::paintCornerAndCaptions(QPainter &p)
{
    const PivotTable &t = *m_table;
    const QPalette &pal = palette();
    const int areaWidth = headingAreaWidth();
    const int columnLevels = t.layout().levels(PivotAxis::Columns);
    const QList<PivotField *> columnFields = t.fields(PivotArea::Column);
    const QList<PivotField *> rowFields = t.fields(PivotArea::Row);
    const QList<PivotField *> dataFields = t.fields(PivotArea::Data);
    QFont bold = font();
    bold.setBold(true);

    // Fills a caption's box, draws its right and bottom lines and shortens the text to fit. It
    // measures with the painter's current font, so the bold font must be set before the first
    // call.
    const auto cell = [&](const QRect &r, const QString &text, Qt::Alignment align) {
        p.fillRect(r, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(r.topRight(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.setPen(pal.color(QPalette::ButtonText));
        const QRect inner = r.adjusted(kPad, 0, -kPad, 0);
        p.drawText(inner, int(align), p.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    };
    p.setFont(bold);
    // Over the row headings: each column field's caption beside its values, then the row
    // fields' captions over their columns.
    for (int level = 0; level < columnLevels; ++level)
        cell(QRect(0, level * m_rowHeight, areaWidth, m_rowHeight),
             level < columnFields.size() ? columnFields[level]->caption() : QString(),
             Qt::AlignRight | Qt::AlignVCenter);
    const int captionTop = columnLevels * m_rowHeight;
    // The step adds the width of the level just drawn and only then moves on, so `x` is the sum of
    // the widths before each caption.
    for (int level = 0, x = 0; level < int(m_headingWidths.size()); x += m_headingWidths[size_t(level++)])
        cell(QRect(x, captionTop, m_headingWidths[size_t(level)], m_rowHeight),
             level < rowFields.size() ? rowFields[level]->caption() : QString(), Qt::AlignLeft | Qt::AlignVCenter);

    // The data fields' captions under every column value.
    p.save();
    // The first column may be partly scrolled away; without the clip its caption would be painted
    // over the corner.
    p.setClipRect(QRect(areaWidth, captionTop, viewport()->width() - areaWidth, m_rowHeight));
    const int d = dataFieldCount();
    for (int c = firstVisibleDataColumn(); c < dataColumnCount(); ++c) {
        const int x = columnLeft(c);
        if (x >= viewport()->width())
            break;
        cell(QRect(x, captionTop, m_dataWidths[size_t(c % d)], m_rowHeight),
             c % d < dataFields.size() ? dataFields[c % d]->caption() : QString(), Qt::AlignCenter);
    }
    p.restore();
}

void PivotGrid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const PivotTable &t = *m_table;
    const PivotLayout &l = t.layout();
    const QPalette &pal = palette();
    const int width = viewport()->width();
    const int height = viewport()->height();
    const int areaWidth = headingAreaWidth();
    const int top = headerHeight();
    const int d = dataFieldCount();
    const int rowLines = l.lineCount(PivotAxis::Rows);
    const int firstLine = verticalScrollBar()->value();
    // Unlike the scroll bar's page this includes a line cut off at the bottom: 250 pixels with
    // rows of 20 draw 13 lines from the first one.
    const int lastLine = std::min(rowLines - 1, firstLine + (height - top) / std::max(1, m_rowHeight));
    const int firstColumn = firstVisibleDataColumn();
    // Holds an index even when there are no columns, which is why the cell loop checks the column
    // count again.
    int lastColumn = firstColumn;
    while (lastColumn + 1 < dataColumnCount() && columnLeft(lastColumn + 1) < width)
        ++lastColumn;
    const QFont normal = font();
    QFont bold = font();
    bold.setBold(true);

    // Data cells.
    {
        const QRect area(areaWidth, top, width - areaWidth, height - top);
        p.save();
        p.setClipRect(area);
        for (int line = firstLine; line <= lastLine; ++line) {
            const PivotLayout::Line &row = l.line(PivotAxis::Rows, line);
            const int y = lineTop(line);
            for (int c = firstColumn; c <= lastColumn && c < dataColumnCount(); ++c) {
                const PivotLayout::Line &column = l.line(PivotAxis::Columns, c / d);
                const QRect r(columnLeft(c), y, m_dataWidths[size_t(c % d)], m_rowHeight);
                const bool grand = row.kind == PivotLayout::LineKind::GrandTotal
                                   || column.kind == PivotLayout::LineKind::GrandTotal;
                // A total in either direction shades the cell, and a grand total wins over a group
                // total: the total of a group in the grand total's column gets the darker shade
                // and bold text.
                const bool total = grand || row.kind != PivotLayout::LineKind::Value
                                   || column.kind != PivotLayout::LineKind::Value;
                if (total)
                    p.fillRect(r, grand ? kGrandTotal : kGroupTotal);
                p.setPen(kCellLine);
                p.drawLine(r.topRight(), r.bottomRight());
                p.drawLine(r.bottomLeft(), r.bottomRight());
                const QString text = t.cellText(row.node, column.node, c % d);
                // Checked only after the background and lines are drawn, so empty cells still show
                // the grid and the total's shade.
                if (text.isEmpty())
                    continue;
                p.setFont(grand ? bold : normal);
                p.setPen(pal.color(QPalette::Text));
                p.drawText(r.adjusted(kPad, 0, -kPad, 0), Qt::AlignRight | Qt::AlignVCenter, text);
            }
        }
        p.restore();
    }

    // Row headings, each merged cell once: at its first line or at the first line in view.
    {
        const QRect area(0, top, areaWidth, height - top);
        p.save();
        p.setClipRect(area);
        for (int level = 0; level < l.levels(PivotAxis::Rows); ++level)
            for (int line = firstLine; line <= lastLine; ++line) {
                const PivotLayout::Heading h = l.heading(PivotAxis::Rows, line, level);
                // For a group that began above the view, the first visible line stands in for its
                // start; otherwise its heading would vanish while its rows are still shown.
                if (h.firstLevel == level && (h.firstLine == line || line == firstLine))
                    paintHeadingCell(p, PivotAxis::Rows, h, area);
            }
        p.restore();
    }

    // Column headings above the data fields' captions.
    {
        const int levels = l.levels(PivotAxis::Columns);
        const QRect area(areaWidth, 0, width - areaWidth, levels * m_rowHeight);
        p.save();
        p.setClipRect(area);
        // Dividing a data column by the number of fields gives its column line, the unit in which
        // the headings are laid out.
        const int firstValue = firstColumn / d;
        const int lastValue = std::min(l.lineCount(PivotAxis::Columns) - 1, lastColumn / d);
        for (int level = 0; level < levels; ++level)
            for (int line = firstValue; line <= lastValue; ++line) {
                const PivotLayout::Heading h = l.heading(PivotAxis::Columns, line, level);
                if (h.firstLevel == level && (h.firstLine == line || line == firstValue))
                    paintHeadingCell(p, PivotAxis::Columns, h, area);
            }
        p.restore();
    }
    paintCornerAndCaptions(p);
}

void PivotGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The size changes only how much fits, not the text widths, so nothing is measured again.
    updateScrollBars();
}

void PivotGrid::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting pixels, because the headings stay in place on one
    // axis and their texts and buttons follow the visible part of their spans.
    viewport()->update();
}

bool PivotGrid::event(QEvent *event)
{
    // Widths and row height come from the font, so both changes call for a new measurement before
    // the base class handles the event.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measure();
    return QAbstractScrollArea::event(event);
}

void PivotGrid::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const Hit hit = hitTest(event->position().toPoint());
        if (hit.valid && hit.onButton) {
            // The heading's node identifies the group, and its present state is reversed. The
            // repaint follows from the table's signal, not from here.
            m_table->setExpanded(hit.axis, hit.heading.node, !hit.heading.expanded);
            return;
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void PivotGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const Hit hit = hitTest(event->position().toPoint());
    // Double clicks beside the button toggle as well. The button itself is left out because the
    // first press has already toggled it, and a second toggle would undo that.
    if (hit.valid && hit.heading.expandable && !hit.onButton) {
        m_table->setExpanded(hit.axis, hit.heading.node, !hit.heading.expanded);
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void PivotGrid::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        // Home and End move through the lines only; the horizontal position stays as it is.
        v->setValue(v->minimum());
        break;
    case Qt::Key_End:
        v->setValue(v->maximum());
        break;
    case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        // Keys not handled here go to the base class and return early, so that they are not marked
        // as accepted.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PivotGrid::contextMenuEvent(QContextMenuEvent *event)
{
    const Hit hit = hitTest(event->pos());
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pivotMenu"));
    if (hit.valid && hit.heading.expandable) {
        const PivotAxis axis = hit.axis;
        // Axis and node are copied into the actions, which then need nothing of the hit itself.
        const int node = hit.heading.node;
        QAction *expand = menu.addAction(expandText(), this, [this, axis, node] { m_table->setExpanded(axis, node, true); });
        // Only the action that would change the group's state is enabled.
        expand->setEnabled(!hit.heading.expanded);
        QAction *collapse = menu.addAction(collapseText(), this, [this, axis, node] { m_table->setExpanded(axis, node, false); });
        collapse->setEnabled(hit.heading.expanded);
        menu.addSeparator();
    }
    menu.addAction(expandAllText(), m_table, &PivotTable::expandAll);
    menu.addAction(collapseAllText(), m_table, &PivotTable::collapseAll);
    // Emitted before the menu opens, so receivers can still add or change entries. The menu lives
    // only until this method returns, so they must not keep the pointer.
    emit contextMenuAboutToShow(&menu);
    menu.exec(event->globalPos());
}
