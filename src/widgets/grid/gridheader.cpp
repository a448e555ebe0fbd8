/*
 * Draws a band's header, filter cells and totals, and passes the user's clicks and typing on. The
 * widgets keep no filter conditions or sort keys of their own: they read them from the GridView
 * and its model when painting or syncing, and typed text goes out through filterRowEdited().
 * Filter row and footer take their positions from the header's sections, so both have to follow
 * when a section moves, changes width or is scrolled. relayout() does that for the editors, while
 * the footer reads the positions afresh in each paint.
 */
#include "widgets/grid/gridheader.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"

namespace {
constexpr int kFilterButtonWidth = 14;
}

GridHeader::GridHeader(GridView *grid, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_filterRow = new GridFilterRow(grid, this);
    m_filterRow->hide();
}

// The filter row sits in the bottom viewport margin, below the sections. With a font height of 16
// px it takes 24 px, and sizeHint() grows by the same amount, hence the updateGeometry().
void GridHeader::setFilterRowVisible(bool on)
{
    m_filterRowHeight = on ? fontMetrics().height() + 8 : 0;
    setViewportMargins(0, 0, 0, m_filterRowHeight);
    m_filterRow->setVisible(on);
    placeFilterRow();
    updateGeometry();
}

int GridHeader::sectionsHeight() const
{
    return height() - m_filterRowHeight;
}

QSize GridHeader::sizeHint() const
{
    // Every band's header gets the same height, whatever its sections hold.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.text = QStringLiteral("Ag");
    const QSize s = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    QSize hint = QHeaderView::sizeHint();
    hint.setHeight(s.height() + m_filterRowHeight);
    return hint;
}

// An empty rect means no button: no such column, no header filter, a hidden section, or one under
// 28 px. A section at x 100 and 80 wide has its button at 164 to 177, 2 px short of the edge.
QRect GridHeader::filterButtonRect(int logicalIndex) const
{
    const GridColumn *col = m_grid->columns().value(logicalIndex);
    if (!col || !col->hasHeaderFilter() || isSectionHidden(logicalIndex))
        return QRect();
    const int x = sectionViewportPosition(logicalIndex);
    const int w = sectionSize(logicalIndex);
    if (w < 2 * kFilterButtonWidth)
        return QRect();
    return QRect(x + w - kFilterButtonWidth - 2, 2, kFilterButtonWidth, sectionsHeight() - 4);
}

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Sort marks are drawn by paintSection, beside the filter button and for every key.
    option->sortIndicator = QStyleOptionHeader::None;
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    const QRect button = filterButtonRect(logicalIndex).translated(0, rect.top());
    Qt::SortOrder order;
    const bool sorted = m_grid->isSortedBy(logicalIndex, &order);
    if (button.isNull() && !sorted)
        return;
    painter->save();
    // The style leaves its own clip behind after drawing the section.
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (!button.isNull()) {
        // A small drop-down triangle; blue while the column is filtered.
        const bool active = m_grid->gridModel()->filter(logicalIndex).has_value();
        const QPointF c = QRectF(button).center();
        painter->setBrush(active ? QColor(0x1E, 0x5A, 0xC8) : palette().color(QPalette::Mid));
        painter->drawPolygon(QPolygonF{c + QPointF(-4, -2), c + QPointF(4, -2), c + QPointF(0, 3)});
    }
    if (sorted) {
        // The sort mark moves left to make room for the button. In a section from 100 to 179 its
        // centre is at x 171 without a button and at 158 with one.
        const int right = button.isNull() ? rect.right() - 4 : button.left() - 2;
        const QPointF c(right - 4, rect.top() + sectionsHeight() / 2.0);
        painter->setBrush(palette().color(QPalette::WindowText));
        if (order == Qt::AscendingOrder)
            painter->drawPolygon(QPolygonF{c + QPointF(-3.5, 2), c + QPointF(3.5, 2), c + QPointF(0, -2.5)});
        else
            painter->drawPolygon(QPolygonF{c + QPointF(-3.5, -2), c + QPointF(3.5, -2), c + QPointF(0, 2.5)});
    }
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    const int logical = logicalIndexAt(event->position().toPoint());
    if (logical >= 0 && event->button() == Qt::LeftButton
        && filterButtonRect(logical).contains(event->position().toPoint())) {
        // A press on the button stops here, so the base class does not see it and starts no sort
        // click, section move or resize.
        event->accept();
        emit filterButtonClicked(logical);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeFilterRow();
}

void GridHeader::placeFilterRow()
{
    m_filterRow->setGeometry(0, height() - m_filterRowHeight, width(), m_filterRowHeight);
    // Called outright because the sections can change while the row's own geometry stays the same.
    m_filterRow->relayout();
}

// ---------------------------------------------------------------------------------------

GridFilterRow::GridFilterRow(GridView *grid, GridHeader *header)
    : QWidget(header), m_grid(grid), m_header(header)
{
    setAutoFillBackground(true);
}

QLineEdit *GridFilterRow::editor(int logicalIndex) const
{
    return logicalIndex >= 0 && size_t(logicalIndex) < m_edits.size() ? m_edits[logicalIndex].data()
                                                                      : nullptr;
}

void GridFilterRow::dropEditors()
{
    // An editor that is already gone reads as null from its QPointer, and deleting null does
    // nothing. The empty list then makes the next relayout() create new editors.
    for (auto &e : m_edits)
        delete e.data();
    m_edits.clear();
}

void GridFilterRow::relayout()
{
    const auto columns = m_grid->columns();
    // Only the count is compared. New columns in the same number would keep the old editors and
    // their alignment, so dropEditors() has to come first in that case.
    if (m_edits.size() != size_t(columns.size())) {
        dropEditors();
        for (GridColumn *col : columns) {
            auto *e = new QLineEdit(this);
            e->setFrame(false);
            e->setAlignment(col->alignment() & Qt::AlignHorizontal_Mask);
            const int index = col->index();
            // textEdited fires for typing only, not for setText(), so syncTexts() can write a cell
            // without setting off another filter.
            connect(e, &QLineEdit::textEdited, m_grid,
                    [this, index](const QString &t) { m_grid->filterRowEdited(index, t); });
            e->installEventFilter(this);
            m_edits.emplace_back(e);
        }
        syncTexts();
    }
    for (size_t i = 0; i < m_edits.size(); ++i) {
        QLineEdit *e = m_edits[i];
        const int logical = int(i);
        // Every band has an editor per column; only the band showing the column names it.
        if (m_header->isSectionHidden(logical) || logical >= m_header->count()) {
            e->setObjectName(QString());
            e->hide();
            continue;
        }
        e->setObjectName(QStringLiteral("filter_") + m_grid->columns()[logical]->name());
        e->setGeometry(m_header->sectionViewportPosition(logical) + 1, 1,
                       m_header->sectionSize(logical) - 2, height() - 2);
        e->show();
    }
}

namespace {
// Dynamic property on an editor that holds its text from the moment it took the focus, for
// cancelEdit() to go back to.
const char *const kTextAtFocus = "_filter_text_at_focus";
}

bool GridFilterRow::eventFilter(QObject *watched, QEvent *event)
{
    auto *e = qobject_cast<QLineEdit *>(watched);
    if (e && event->type() == QEvent::FocusIn) {
        e->setProperty(kTextAtFocus, e->text());
    } else if (e && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && cancelEdit()) {
        // Swallowed, so that Escape does not also reach the window, where it could close a dialog.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool GridFilterRow::cancelEdit()
{
    for (size_t i = 0; i < m_edits.size(); ++i) {
        QLineEdit *e = m_edits[i];
        if (!e || !e->hasFocus())
            continue;
        const QString before = e->property(kTextAtFocus).toString();
        // setText() does not emit textEdited, so the filter is put back by hand. With "an" at
        // focus and "ank" now, the cell and the filter both return to "an"; unchanged text costs
        // no new filtering.
        if (e->text() != before) {
            e->setText(before);
            m_grid->filterRowEdited(int(i), before);
        }
        m_grid->focusRows();
        return true;
    }
    return false;
}

void GridFilterRow::syncTexts()
{
    for (size_t i = 0; i < m_edits.size(); ++i) {
        const auto cond = m_grid->gridModel()->filter(int(i));
        QString text;
        // Blank and NonBlank have no text to type, so their cells stay empty.
        if (cond && cond->op != FilterCondition::Blank && cond->op != FilterCondition::NonBlank)
            text = cond->text;
        // setText() moves the cursor to the end, so a cell that already agrees, such as the one
        // being typed in, is left alone.
        if (m_edits[i]->text() != text)
            m_edits[i]->setText(text);
    }
}

// ---------------------------------------------------------------------------------------

GridFooter::GridFooter(GridView *grid, QHeaderView *header, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_header(header)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

// Tries half a point less at a time: a 9 pt total that fits at 7.5 is measured at 9, 8.5, 8 and
// 7.5. A font sized in pixels reports -1 points and comes back unchanged.
QFont GridFooter::fittedFont(QFont font, const QString &text, int width)
{
    qreal size = font.pointSizeF();
    while (size > 5 && QFontMetricsF(font).horizontalAdvance(text) > width) {
        size -= 0.5;
        font.setPointSizeF(size);
    }
    return font;
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    const int x0 = m_header->geometry().x();
    const auto columns = m_grid->columns();
    const bool complete = m_grid->gridModel()->summariesExact();
    for (int logical = 0; logical < m_header->count() && logical < columns.size(); ++logical) {
        if (m_header->isSectionHidden(logical))
            continue;
        GridColumn *col = columns[logical];
        const QRect cell(x0 + m_header->sectionViewportPosition(logical), 1,
                         m_header->sectionSize(logical), height() - 1);
        if (cell.right() < x0 || col->summary() == Summary::None)
            continue;
        const QString text = m_grid->summaryText(col);
        if (text.isEmpty())
            continue;
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell.adjusted(1, 1, -2, -2));
        // Totals of rows still arriving are shown pale until the last row is in.
        p.setPen(palette().color(complete ? QPalette::WindowText : QPalette::PlaceholderText));
        // A total wider than its column is drawn smaller rather than cut: cut on the left, a
        // right-aligned "1.020.023.368,18" would read as "0.023.368,18".
        const QRect textRect = cell.adjusted(4, 0, -4, 0);
        p.setFont(fittedFont(font(), text, textRect.width()));
        // A partly scrolled cell may start left of x0; the clip keeps its text from running over
        // what lies there. It is lifted again before the next cell's frame is drawn.
        p.setClipRect(QRect(x0, 0, width() - x0, height()).intersected(cell));
        p.drawText(textRect, int(col->alignment()), text);
        p.setClipping(false);
        p.setFont(this->font());
    }
}
