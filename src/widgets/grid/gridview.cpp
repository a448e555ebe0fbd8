/*
 * Shows one GridModel in three tables side by side, the bands, that act as a single grid. The
 * tables share one selection model, and syncVertical gives them one vertical position. Each table
 * holds all the columns and applyLayout hides those of the other bands, so a column index means
 * the same column in every table. Header, filter and search input changes the model, the selection
 * or the GridColumn objects, whose signals then update the views. Rows have a view number and a
 * source number, which the model converts; m_applying and m_syncing stop the grid from answering
 * its own changes.
 */
#include "widgets/grid/gridview.h"

#include <QApplication>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/base/sourcemodel.h"
#include "widgets/grid/gridheader.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridtable.h"

namespace {

// The enum value is the index into m_boxes, m_tables and m_footers, and the constructor casts back
// with Band(b). The values must therefore stay 0, 1 and 2 for left, middle and right.
int bandIndex(Band b)
{
    return int(b);
}

} // namespace

// Builds the bands first, then the shared selection, then the signal connections. The order
// matters: the selection model exists only once a table has its model, and the reset handler below
// relies on being connected after the tables.
GridView::GridView(QWidget *parent)
    : QFrame(parent),
      m_model(new GridModel(this)),
      m_vbar(new QScrollBar(Qt::Vertical, this)),
      m_hbar(new QScrollBar(Qt::Horizontal, this)),
      m_chooserButton(new QToolButton(this)),
      m_filterHint(new QLabel(this)),
      m_progress(new QWidget(this)),
      m_progressText(new QLabel(m_progress)),
      m_emptyText(QStringLiteral("<Gösterilecek Bilgi Yok>"))
{
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->setSpacing(0);
    // Each band is a box with its table above its footer, so hiding the box takes both away and
    // the footer is as wide as its table.
    for (int b = 0; b < 3; ++b) {
        auto *box = new QWidget(this);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto *table = new GridTable(this, Band(b), box);
        table->setModel(m_model);
        // A delegate per table: a delegate's commit and close signals go to every view using it.
        table->setItemDelegate(new GridDelegate(this));
        table->installEventFilter(this);
        auto *footer = new GridFooter(this, table->horizontalHeader(), box);
        footer->hide();
        v->addWidget(table);
        v->addWidget(footer);
        m_boxes[b] = box;
        m_tables[b] = table;
        m_footers[b] = footer;
    }
    m_tables[0]->setObjectName(QStringLiteral("leftBand"));
    m_tables[1]->setObjectName(QStringLiteral("middleBand"));
    m_tables[2]->setObjectName(QStringLiteral("rightBand"));
    for (int s = 0; s < 2; ++s) {
        auto *line = new QWidget(this);
        line->setFixedWidth(1);
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, QColor(0x4F, 0x4F, 0x4F));
        line->setPalette(pal);
        line->hide();
        m_separators[s] = line;
    }
    layout->addWidget(m_boxes[0], 0, 0);
    layout->addWidget(m_separators[0], 0, 1);
    layout->addWidget(m_boxes[1], 0, 2);
    layout->addWidget(m_separators[1], 0, 3);
    layout->addWidget(m_boxes[2], 0, 4);
    layout->addWidget(m_vbar, 0, 5);
    // The horizontal bar spans the bands and separators but scrolls the middle table only. The
    // side bands are given a fixed width that fits all their columns, so the middle one takes the
    // stretch.
    layout->addWidget(m_hbar, 1, 0, 1, 5);
    layout->addWidget(m_progress, 2, 0, 1, 6);
    layout->setColumnStretch(2, 1);
    m_hbar->hide();

    m_progress->setObjectName(QStringLiteral("loadProgress"));
    auto *progressLayout = new QHBoxLayout(m_progress);
    progressLayout->setContentsMargins(4, 2, 4, 2);
    auto *busy = new QProgressBar(m_progress);
    busy->setRange(0, 0); // the number of rows to come is not known
    busy->setTextVisible(false);
    busy->setMaximumWidth(120);
    busy->setMaximumHeight(m_progressText->sizeHint().height());
    progressLayout->addWidget(m_progressText);
    progressLayout->addWidget(busy);
    progressLayout->addStretch(1);
    m_progress->hide();

    // One selection model for the three bands: one current row, one selection.
    m_selection = m_tables[1]->selectionModel();
    // A view accepts only a selection model made for its own model, so this has to follow setModel
    // on all three tables. A view does not delete the selection model it is taken off, hence the
    // delete.
    for (int b : {0, 2}) {
        QItemSelectionModel *own = m_tables[b]->selectionModel();
        m_tables[b]->setSelectionModel(m_selection);
        delete own;
    }
    connect(m_selection, &QItemSelectionModel::currentChanged, this, &GridView::onCurrentChanged);
    // The views also select from geometry (the point clicked, the middle of the new current
    // cell), which misses once a band scrolled to the row or holds no part of it: the highlight
    // then left the current row. The selection is the current row, whoever changed either.
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, &GridView::selectCurrentRow);

    for (GridTable *t : m_tables) {
        GridHeader *h = t->gridHeader();
        connect(h, &QHeaderView::sectionClicked, this, &GridView::onSectionClicked);
        connect(h, &QHeaderView::sectionResized, this,
                [this](int logical, int, int size) { onSectionResized(logical, size); });
        connect(h, &QHeaderView::sectionMoved, this, [this, t] { onSectionMoved(t); });
        connect(h, &GridHeader::filterButtonClicked, this,
                [this, h](int logical) { showHeaderFilter(logical, h); });
        connect(t->verticalScrollBar(), &QScrollBar::valueChanged, this, &GridView::syncVertical);
        // A band that lays out its rows later than the one that scrolled (a new row at the end)
        // clamped the shared position to its old range; it takes the position up once it can.
        connect(t->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, bar = t->verticalScrollBar()] {
            // For example, with m_scrollRow at 50 and a maximum of 49 the bar stays at 49; when
            // the range grows to 50 it moves to 50. While m_syncing is set the bars are being
            // moved already, so nothing is done here.
            if (!m_syncing && bar->value() != m_scrollRow && m_scrollRow <= bar->maximum())
                bar->setValue(m_scrollRow);
        });
        // The wheel scrolls a table's own (hidden) bar.
        connect(t->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                [this, bar = t->verticalScrollBar()] { scrolledByUser(bar); });
        connect(t, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            if (!m_editable)
                emit rowActivated(sourceRow(index.row()));
        });
    }
    // The middle table stands for all three when the range of the visible bar is set, because its
    // band is shown even when it has no columns.
    QScrollBar *midV = m_tables[1]->verticalScrollBar();
    connect(midV, &QScrollBar::rangeChanged, this, [this, midV](int min, int max) {
        m_vbar->setRange(min, max);
        m_vbar->setPageStep(midV->pageStep());
    });
    connect(m_vbar, &QScrollBar::valueChanged, this, &GridView::syncVertical);
    connect(m_vbar, &QAbstractSlider::actionTriggered, this, [this] { scrolledByUser(m_vbar); });
    QScrollBar *midH = m_tables[1]->horizontalScrollBar();
    connect(midH, &QScrollBar::rangeChanged, this, [this, midH](int min, int max) {
        m_hbar->setRange(min, max);
        m_hbar->setPageStep(midH->pageStep());
        m_hbar->setSingleStep(midH->singleStep());
        m_hbar->setVisible(max > min);
    });
    // The two bars set each other. This ends by itself, since a scroll bar signals valueChanged
    // only when its value really changes.
    connect(m_hbar, &QScrollBar::valueChanged, midH, &QScrollBar::setValue);
    connect(midH, &QScrollBar::valueChanged, this, [this](int v) {
        m_hbar->setValue(v);
        // The footer is a separate widget below the table and does not move with the table's
        // viewport, so it is repainted, and the filter row laid out again, at each horizontal
        // step.
        m_tables[1]->gridHeader()->filterRow()->relayout();
        m_footers[1]->update();
    });

    // The current row is kept by its source number, because a reset may sort or filter the rows
    // into other view positions. It must be read before the reset, while the old numbers still
    // hold.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_savedSourceRow = currentSourceRow();
        m_savedColumn = m_selection->currentIndex().column();
    });
    // Slots run in the order they were connected. The tables connected to the model in setModel
    // above, so they have dropped their old state by the time the current cell is set here.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        const int n = m_model->rowCount();
        if (n > 0) {
            // A row that is gone or filtered out has no view row, and the first row becomes
            // current instead. In the same way a column that is missing or hidden gives way to the
            // first one on screen.
            int row = m_savedSourceRow >= 0 ? m_model->viewRow(m_savedSourceRow) : -1;
            if (row < 0)
                row = 0;
            int col = m_savedColumn;
            if (col < 0 || col >= m_columns.size() || !m_columns[col]->isVisible()) {
                const auto screen = screenOrder();
                col = screen.isEmpty() ? 0 : screen.first()->index();
            }
            m_selection->setCurrentIndex(m_model->index(row, col),
                                         QItemSelectionModel::ClearAndSelect
                                             | QItemSelectionModel::Rows);
        }
        announceCurrent();
        for (GridFooter *f : m_footers)
            f->update();
        // A load that is not complete starts the one-second wait of showLoadProgress. If the
        // progress line is already up it stays, and the clock is not restarted.
        if (m_model->isComplete())
            m_progress->hide();
        else if (!m_progress->isVisible())
            m_loadClock.start();
    });
    // Sorting moves the current index along with its row without a currentChanged signal, so the
    // indicator row has to be set again here. The source row is often the same as before, and then
    // announceCurrent stays silent.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        announceCurrent();
        if (m_selection->currentIndex().isValid())
            m_model->setIndicatorRow(m_selection->currentIndex().row());
    });
    // The current row removed: the row that followed it on screen takes its place, the one
    // before it at the end (the views alone would take the row above, or the first row after a
    // reset). It is announced once the source numbers are right again, even where it took the
    // removed row's number.
    connect(m_model, &GridModel::sourceRowsAboutToBeRemoved, this, [this](int first, int last) {
        const QModelIndex cur = m_selection->currentIndex();
        // Only a current row inside the removed range needs a successor; in the other cases the
        // index stays with its row.
        const int src = currentSourceRow();
        if (!cur.isValid() || src < first || src > last)
            return;
        auto staying = [&](int viewRow) {
            const int s = m_model->sourceRow(viewRow);
            return s >= 0 && (s < first || s > last);
        };
        // Looks down the view for a row that stays, then up if there is none. The removed rows are
        // consecutive in the source but can be scattered in a sorted view, so each candidate is
        // tested by its source number.
        int next = cur.row() + 1;
        while (next < m_model->rowCount() && !staying(next))
            ++next;
        if (next >= m_model->rowCount()) {
            next = cur.row() - 1;
            while (next >= 0 && !staying(next))
                --next;
        }
        if (next >= 0) {
            const int s = m_model->sourceRow(next);
            // The successor is stored by the number it will have after the removal. If rows 3 to 4
            // go and the successor is row 5, it becomes 5 - (4 - 3 + 1) = 3; a successor before
            // the range keeps its number.
            m_followSource = s > last ? s - (last - first + 1) : s;
            m_followColumn = cur.column();
        }
        // No row has the number -2, so announceCurrent will see a change even when the successor
        // takes over the removed row's number, as row 3 does in the example above.
        m_lastSourceRow = -2;
    });
    connect(m_model, &GridModel::sourceRowsShifted, this, [this] {
        if (m_followSource >= 0) {
            // The stored row is cleared before the current index is set, so it is used once and a
            // later shift does not jump back to it.
            const int src = std::exchange(m_followSource, -1);
            const int row = m_model->viewRow(src);
            if (row >= 0)
                m_selection->setCurrentIndex(m_model->index(row, m_followColumn),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        // Needed even when the index was set just above: if the views had already moved to that
        // very cell, currentChanged does not fire. If it did fire, the number is already recorded
        // and no second signal goes out.
        announceCurrent();
    });
    connect(m_model, &GridModel::summariesChanged, this, [this] {
        for (GridFooter *f : m_footers)
            f->update();
    });
    connect(m_model, &GridModel::completionProgress, this, &GridView::showLoadProgress);
    connect(m_model, &GridModel::sortChanged, this, [this] {
        for (GridTable *t : m_tables)
            t->gridHeader()->viewport()->update();
    });
    connect(m_model, &GridModel::filterChanged, this, [this] {
        for (GridTable *t : m_tables) {
            t->gridHeader()->viewport()->update();
            t->gridHeader()->filterRow()->syncTexts();
        }
        placeFilterHint();
    });

    m_chooserButton->setObjectName(QStringLiteral("columnChooser"));
    m_chooserButton->setToolTip(QStringLiteral("Görünür kolonu seçmek için buraya tıklayın"));
    m_chooserButton->setAutoRaise(true);
    m_chooserButton->setText(QStringLiteral("▤"));
    m_chooserButton->hide();
    connect(m_chooserButton, &QToolButton::clicked, this, &GridView::showColumnChooser);

    m_filterHint->setObjectName(QStringLiteral("filterRowHint"));
    m_filterHint->setText(QStringLiteral("Arama ve filtre tanımlamak için buraya tıklayın."));
    m_filterHint->setAutoFillBackground(true);
    m_filterHint->setIndent(4);
    m_filterHint->setCursor(Qt::IBeamCursor);
    m_filterHint->installEventFilter(this);
    m_filterHint->hide();
    // The filter hint depends on whether a filter editor has the focus, so every focus change in
    // the application checks it again.
    connect(qApp, &QApplication::focusChanged, this, [this] { refreshOverlays(); });

    // Until this point refreshOverlays and placeFilterHint return at once. applyLayout now does
    // the first layout, with no columns yet.
    m_ready = true;
    applyLayout();
}

GridView::~GridView()
{
    // Deleting the children moves the focus; nothing of ours may answer that any more.
    m_ready = false;
    // Left alone, this connection would last until the QObject base is destroyed, when the members
    // its slot reads are already gone.
    disconnect(qApp, nullptr, this, nullptr);
    // The band tables call back into the grid while they go: delete them while it is whole.
    for (QWidget *box : m_boxes)
        delete box;
}

// Replaces all columns. The old GridColumn objects are deleted, so pointers a caller got from
// column() or currentColumn() must be fetched again afterwards.
void GridView::setColumns(const QList<ColumnSpec> &columns)
{
    qDeleteAll(m_columns);
    m_columns.clear();
    // The next free position, counted separately for each band.
    int next[3] = {0, 0, 0};
    for (const ColumnSpec &config : columns) {
        ColumnSpec s = config;
        int &n = next[bandIndex(s.band)];
        // A negative position means after the columns so far. Positions -1, 5, -1 in one band
        // become 0, 5 and 6, because n goes from 0 to 1, then to 6, then to 7.
        if (s.position < 0)
            s.position = n;
        n = std::max(n, s.position + 1);
        // The column's index is its place in m_columns and also its column number in the model and
        // the headers. tableOf, currentColumn and onSectionResized look columns up by it.
        auto *col = new GridColumn(s, int(m_columns.size()), this);
        // While the grid copies a dragged width or position into the columns, m_applying is set,
        // and their signals do not start a new layout in the middle of the drag.
        connect(col, &GridColumn::layoutChanged, this, [this] {
            if (!m_applying)
                applyLayout();
        });
        connect(col, &GridColumn::formatChanged, this, [this, col] {
            m_model->columnFormatChanged(col->index());
            for (GridFooter *f : m_footers)
                f->update();
        });
        m_columns << col;
    }
    m_viewOrder = m_columns;
    // Filter editors are looked up by column index, and after this call the same index may belong
    // to another column.
    for (GridTable *t : m_tables)
        t->gridHeader()->filterRow()->dropEditors();
    // The source columns are looked up first, so that the model receives columns that already know
    // where to read.
    resolveFields(m_model->sourceModel());
    m_model->setColumns(m_columns);
    applyLayout();
    applyDesignSort();
}

// Sorts by the columns that carry a sort rank, lowest rank first. Column 4 with rank 1 and column
// 2 with rank 0 give the keys 2, 4. Equal ranks keep the column order, a negative rank means not
// sorted, and with no ranks the model's present sort is left alone.
void GridView::applyDesignSort()
{
    QList<GridModel::SortKey> keys;
    QList<std::pair<int, GridModel::SortKey>> ranked;
    for (GridColumn *c : std::as_const(m_columns))
        if (c->designSortIndex() >= 0)
            ranked.append({c->designSortIndex(), {c->index(), c->designSortOrder()}});
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &r : ranked)
        keys << r.second;
    if (!keys.isEmpty())
        m_model->setSort(keys);
}

void GridView::setModel(QAbstractItemModel *model)
{
    // Serves a model that knows its columns already; the reset connection below serves one that
    // learns them later. The connection to the former model is cut, or its resets would go on
    // changing the source columns.
    resolveFields(model);
    // A dataset knows its columns only once its select has run: columns given by field name
    // find theirs again at every reset, before the rows are read (connected first, called first).
    disconnect(m_resolveConnection);
    if (model)
        m_resolveConnection = connect(model, &QAbstractItemModel::modelReset, this,
                                      [this, model] { resolveFields(model); });
    m_model->setSourceModel(model);
}

// Columns given by field name find their source column in the model's header.
void GridView::resolveFields(QAbstractItemModel *model)
{
    if (!model)
        return;
    for (GridColumn *c : std::as_const(m_columns)) {
        if (c->field().isEmpty())
            continue;
        // A field the model does not have leaves the column's source column as it was.
        if (const int i = sourcemodel::columnOf(model, c->field()); i >= 0)
            c->setSourceColumn(i);
    }
}

QAbstractItemModel *GridView::model() const
{
    return m_model->sourceModel();
}

GridColumn *GridView::column(const QString &name) const
{
    // Returns the first match if names repeat, and null if there is none.
    for (GridColumn *c : m_columns)
        if (c->name() == name)
            return c;
    return nullptr;
}

// The position counts in the order the columns were given to setColumns, hidden ones included, not
// in screen order. value() yields null outside the list, so such a position does nothing.
void GridView::setColumnVisibleAt(int viewPosition, bool visible)
{
    if (GridColumn *c = m_viewOrder.value(viewPosition))
        c->setVisible(visible);
}

// Visible columns from left to right: the band decides first, then the position within it. A
// middle column at position 0 thus comes after a left one at position 3. Keyboard moves and the
// export follow this order; equal positions keep the column order.
QList<GridColumn *> GridView::screenOrder() const
{
    QList<GridColumn *> out;
    for (int b = 0; b < 3; ++b) {
        QList<GridColumn *> band;
        for (GridColumn *c : m_columns)
            if (bandIndex(c->band()) == b && c->isVisible())
                band << c;
        std::stable_sort(band.begin(), band.end(), [](GridColumn *x, GridColumn *y) {
            return x->position() < y->position();
        });
        out << band;
    }
    return out;
}

// Gives null for a number outside the list, including the -1 of an invalid index.
GridTable *GridView::tableOf(int column) const
{
    GridColumn *c = m_columns.value(column);
    return c ? m_tables[bandIndex(c->band())] : nullptr;
}

QTableView *GridView::bandView(Band band) const
{
    return m_tables[bandIndex(band)];
}

GridHeader *GridView::header(Band band) const
{
    return m_tables[bandIndex(band)]->gridHeader();
}

// Puts every column into its band's table, in its place and width; the other tables hide it.
void GridView::applyLayout()
{
    // Moving and resizing sections below fires the same signals as a user's drag. Without the
    // flag, onSectionMoved would write the half-finished order back into the columns being laid
    // out.
    m_applying = true;
    // The middle band counts as used even when empty, since it carries the scroll ranges and gives
    // the grid a table to show.
    bool used[3] = {false, true, false};
    for (int b = 0; b < 3; ++b) {
        GridTable *t = m_tables[b];
        QHeaderView *h = t->horizontalHeader();
        QList<GridColumn *> band;
        for (GridColumn *c : std::as_const(m_columns)) {
            const bool mine = bandIndex(c->band()) == b && c->isVisible();
            t->setColumnHidden(c->index(), !mine);
            if (mine)
                band << c;
        }
        std::stable_sort(band.begin(), band.end(), [](GridColumn *x, GridColumn *y) {
            return x->position() < y->position();
        });
        // Places sections from the left, so a move never disturbs those already placed. With
        // sections 0 to 5 in order and columns 5, 2 wanted, moving 5 to place 0 gives 5,0,1,2,3,4,
        // and moving 2 from place 3 to 1 gives 5,2,0,1,3,4. Hidden sections end up behind.
        for (int i = 0; i < band.size(); ++i) {
            const int from = h->visualIndex(band[i]->index());
            if (from != i && from >= 0)
                h->moveSection(from, i);
            h->resizeSection(band[i]->index(), band[i]->width());
        }
        used[b] = b == 1 || !band.isEmpty();
        m_boxes[b]->setVisible(used[b]);
    }
    m_bandUsed[0] = used[0];
    m_bandUsed[2] = used[2];
    // Only the leftmost band in use shows the row header. The chooser button lies over the corner
    // of that header, so the chooser needs it too, even with the row indicator off.
    const int host = used[0] ? 0 : 1;
    for (int b = 0; b < 3; ++b)
        m_tables[b]->verticalHeader()->setVisible(b == host && (m_rowIndicator || m_chooser));
    m_separators[0]->setVisible(m_separatorsOn && used[0]);
    m_separators[1]->setVisible(m_separatorsOn && used[2]);
    m_applying = false;
    // The band widths are summed from the section sizes, and the overlays are placed by the
    // tables, so both steps come after the loop above.
    updateBandWidths();
    refreshStrips();
    emit layoutChanged();
}

// Makes each side band exactly as wide as its contents, so that it needs no horizontal scrolling.
// A frame of 1, a row header of 20 and columns of 100 and 60 give 2 + 20 + 160 = 182.
void GridView::updateBandWidths()
{
    for (int b : {0, 2}) {
        GridTable *t = m_tables[b];
        int w = 2 * t->frameWidth();
        // isHidden tells whether the header was switched off. isVisible would also be false as
        // long as the grid itself is not on screen, and the width would come out too small.
        if (!t->verticalHeader()->isHidden())
            w += t->verticalHeader()->width();
        QHeaderView *h = t->horizontalHeader();
        for (int i = 0; i < h->count(); ++i)
            if (!h->isSectionHidden(i))
                w += h->sectionSize(i);
        m_boxes[b]->setFixedWidth(w);
    }
}

// Has to run after any change to the size, order or visibility of sections, because the filter
// row, footers and overlays take their places from them.
void GridView::refreshStrips()
{
    for (int b = 0; b < 3; ++b) {
        m_tables[b]->gridHeader()->filterRow()->relayout();
        m_footers[b]->update();
    }
    refreshOverlays();
}

void GridView::refreshOverlays()
{
    if (!m_ready)
        return;
    const int host = m_bandUsed[0] ? 0 : 1;
    GridTable *t = m_tables[host];
    if (m_chooser && !t->verticalHeader()->isHidden()) {
        // The button is a child of the grid and not in its layout, so the table's corner is
        // converted to grid coordinates and the button raised above the table.
        const QPoint at = t->mapTo(this, QPoint(t->frameWidth(), t->frameWidth()));
        m_chooserButton->setGeometry(at.x(), at.y(), t->verticalHeader()->width(),
                                     t->gridHeader()->sectionsHeight());
        m_chooserButton->show();
        m_chooserButton->raise();
    } else {
        m_chooserButton->hide();
    }
    placeFilterHint();
}

// The hint is one label across the filter rows of all used bands. It shows only while the filter
// row is on, no filter is set and no filter editor has the focus, since it would cover the text
// otherwise.
void GridView::placeFilterHint()
{
    if (!m_ready)
        return;
    QWidget *focus = QApplication::focusWidget();
    bool editing = false;
    for (GridTable *t : m_tables)
        editing = editing || (focus && t->gridHeader()->filterRow()->isAncestorOf(focus));
    const bool show = m_filterRowVisible && !m_model->hasFilters() && !editing;
    if (!show) {
        m_filterHint->hide();
        return;
    }
    const int first = m_bandUsed[0] ? 0 : 1;
    const int last = m_bandUsed[2] ? 2 : 1;
    GridFilterRow *a = m_tables[first]->gridHeader()->filterRow();
    GridFilterRow *z = m_tables[last]->gridHeader()->filterRow();
    const QPoint tl = a->mapTo(this, QPoint(0, 0));
    const QPoint br = z->mapTo(this, QPoint(z->width(), z->height()));
    // A QRect made from two points includes the second one, so it is a pixel too wide and too
    // high. From x 0 to 200 it is 201 wide, and the adjustment makes it 200.
    m_filterHint->setGeometry(QRect(tl, br).adjusted(0, 0, -1, -1));
    m_filterHint->show();
    m_filterHint->raise();
}

void GridView::activateFilterRow(const QPoint &globalPos)
{
    // The hint lies over the whole filter row: the click means the cell beneath it.
    for (GridTable *t : m_tables) {
        GridFilterRow *row = t->gridHeader()->filterRow();
        if (!row->isVisible())
            continue;
        // An editor's geometry is relative to its parent, so the click is converted to the filter
        // row's coordinates. Only direct children are searched for the same reason.
        const QPoint at = row->mapFromGlobal(globalPos);
        for (QLineEdit *e : row->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
            if (e->isVisible() && e->geometry().contains(at)) {
                m_filterHint->hide();
                e->setFocus(Qt::MouseFocusReason);
                return;
            }
    }
    // The click met no editor, for instance in empty space right of the last column, so the first
    // column on screen gets the focus.
    m_filterHint->hide();
    const auto screen = screenOrder();
    if (screen.isEmpty())
        return;
    GridColumn *c = screen.first();
    if (QLineEdit *e = m_tables[bandIndex(c->band())]->gridHeader()->filterRow()->editor(c->index()))
        e->setFocus(Qt::MouseFocusReason);
}

void GridView::focusFilterCell(GridColumn *column)
{
    if (!m_filterRowVisible || !column || !column->isVisible())
        return;
    m_filterHint->hide();
    // Setting the current column can move the focus into a table and open a cell editor there. The
    // filter editor must therefore take the focus last.
    setCurrentColumn(column);
    GridTable *table = m_tables[bandIndex(column->band())];
    QHeaderView *h = table->horizontalHeader();
    // Scrolls here as well, because setCurrentColumn does nothing in a grid without rows. In a
    // viewport 300 wide, a section at x 250 with width 100 ends at 350, so the table scrolls to
    // its left edge.
    const int x = h->sectionViewportPosition(column->index());
    if (x < 0 || x + h->sectionSize(column->index()) > table->viewport()->width())
        table->horizontalScrollBar()->setValue(h->sectionPosition(column->index()));
    if (QLineEdit *e = table->gridHeader()->filterRow()->editor(column->index()))
        e->setFocus(Qt::OtherFocusReason);
}

void GridView::focusRows()
{
    // With no current cell, or one whose column is not found, the middle table takes the focus.
    const QModelIndex cur = m_selection->currentIndex();
    GridTable *t = cur.isValid() ? tableOf(cur.column()) : nullptr;
    (t ? t : m_tables[1])->setFocus(Qt::OtherFocusReason);
}

// Cancels the edit in progress in the grid that contains the focus widget, found by walking up the
// parents. Returns false for a null widget, one outside any grid, or a grid with nothing to
// cancel.
bool GridView::cancelEditAt(QWidget *focus)
{
    GridView *grid = nullptr;
    for (QWidget *w = focus; w && !grid; w = w->parentWidget())
        grid = qobject_cast<GridView *>(w);
    if (!grid)
        return false;
    for (GridTable *t : grid->m_tables) {
        // A filter edit is tried before the cell editor of the same band, and the search stops at
        // the first edit cancelled, so one call ends one edit.
        if (t->gridHeader()->filterRow()->cancelEdit())
            return true;
        QWidget *editor = t->openEditor();
        // The focus may be on a child inside the editor, so both the editor and its descendants
        // count.
        if (editor && (editor == focus || editor->isAncestorOf(focus))) {
            // As the delegate does on Escape: the typing goes, the cell stays current.
            emit t->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
    }
    return false;
}

// Footers wait for rows still arriving; after a second the grid says so.
void GridView::showLoadProgress(int rows, bool complete)
{
    if (complete) {
        m_progress->hide();
        return;
    }
    // Progress can arrive without a reset having started the clock. The wait then begins with this
    // first report.
    if (!m_loadClock.isValid())
        m_loadClock.start();
    // A load that ends within a second never shows the line, which avoids a flicker. Later reports
    // only update the number.
    if (m_loadClock.elapsed() < 1000)
        return;
    m_progressText->setText(QStringLiteral("%L1 kayıt okundu...").arg(rows));
    m_progress->show();
}

bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filterHint && event->type() == QEvent::MouseButtonPress) {
        activateFilterRow(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        // The press is consumed here, since its meaning has been passed to the editor below the
        // hint.
        return true;
    }
    // The overlays are outside the layout, so they have to follow whenever a table changes place
    // or size. The event still goes on to the table.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        if (std::find(m_tables.begin(), m_tables.end(), watched) != m_tables.end())
            refreshOverlays();
    return QFrame::eventFilter(watched, event);
}

QMenu *GridView::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("gridContextMenu"));
    // Whoever listens to this signal fills the menu. Directly connected slots have run when emit
    // returns, so the caller can test whether the menu is still empty.
    emit contextMenuAboutToShow(menu);
    return menu;
}

void GridView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(this);
    // popup returns at once, so the menu cannot be deleted here and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // With no entries nothing opens, and the ignored event goes on to the parent widget.
    if (menu->isEmpty()) {
        delete menu;
        event->ignore();
        return;
    }
    QPoint at = event->globalPos();
    // From the keyboard the menu opens at the current cell, not where the pointer happens to be.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex cur = m_selection->currentIndex();
        GridTable *t = cur.isValid() ? tableOf(cur.column()) : m_tables[1];
        const QRect cell = cur.isValid() ? t->visualRect(cur) : QRect();
        // Without a current cell the rectangle is invalid, and the menu opens at the top left
        // corner of the middle table.
        at = t->viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0));
    }
    menu->popup(at);
    event->accept();
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    refreshOverlays();
}

// Options --------------------------------------------------------------------------------

void GridView::setEditable(bool on)
{
    // These triggers cover the editing a user starts. onCurrentChanged and tableFocused also open
    // the editor on their own, and a double click sends rowActivated only while this is off.
    m_editable = on;
    m_model->setEditable(on);
    for (GridTable *t : m_tables)
        t->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                    | QAbstractItemView::AnyKeyPressed
                              : QAbstractItemView::NoEditTriggers);
}

void GridView::setRowIndicatorVisible(bool on)
{
    m_rowIndicator = on;
    applyLayout();
}

void GridView::setFilterRowVisible(bool on)
{
    m_filterRowVisible = on;
    // All three headers change together, whether their band is in use or not, so that the rows
    // stay level across the bands.
    for (GridTable *t : m_tables)
        t->gridHeader()->setFilterRowVisible(on);
    for (GridTable *t : m_tables)
        t->updateGeometry();
    refreshStrips();
}

void GridView::setFooterVisible(bool on)
{
    // The footers of all bands are switched together, because a band without one would have a
    // taller table and its rows would scroll over another range.
    m_footerVisible = on;
    for (GridFooter *f : m_footers)
        f->setVisible(on);
}

void GridView::setColumnChooserEnabled(bool on)
{
    m_chooser = on;
    applyLayout();
}

void GridView::setBandSeparators(bool on)
{
    m_separatorsOn = on;
    applyLayout();
}

void GridView::setEmptyText(const QString &text)
{
    m_emptyText = text;
    m_tables[1]->viewport()->update();
}

void GridView::setCellStyle(CellStyleCallback callback)
{
    m_cellStyle = std::move(callback);
    for (GridTable *t : m_tables)
        t->viewport()->update();
}

// Rows and the current row --------------------------------------------------------------

int GridView::rowCount() const
{
    return m_model->rowCount();
}

int GridView::sourceRow(int viewRow) const
{
    return m_model->sourceRow(viewRow);
}

QString GridView::displayText(int viewRow, GridColumn *column) const
{
    return column ? m_model->displayText(viewRow, column->index()) : QString();
}

int GridView::currentSourceRow() const
{
    // With no current cell the index is invalid and its row is -1, which is passed on to the
    // model.
    return m_model->sourceRow(m_selection->currentIndex().row());
}

// Does nothing if the row is not in the view, for example when a filter hides it. The current
// column is kept, or the first on screen is taken if there is none.
void GridView::setCurrentSourceRow(int sourceRow)
{
    const int row = m_model->viewRow(sourceRow);
    if (row < 0)
        return;
    int col = m_selection->currentIndex().column();
    if (col < 0) {
        const auto screen = screenOrder();
        col = screen.isEmpty() ? 0 : screen.first()->index();
    }
    m_selection->setCurrentIndex(m_model->index(row, col),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

GridColumn *GridView::currentColumn() const
{
    return m_columns.value(m_selection->currentIndex().column());
}

void GridView::setCurrentColumn(GridColumn *column)
{
    if (!column)
        return;
    // With no current row the first one is used; an empty grid is left unchanged.
    const int row = std::max(0, m_selection->currentIndex().row());
    if (row >= m_model->rowCount())
        return;
    m_selection->setCurrentIndex(m_model->index(row, column->index()),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridView::setCurrentCell(int sourceRow, GridColumn *column)
{
    const int row = m_model->viewRow(sourceRow);
    if (row < 0 || !column)
        return;
    m_selection->setCurrentIndex(m_model->index(row, column->index()),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridView::announceCurrent()
{
    // A source row number read now would be stale once the removal ends.
    if (m_model->isShiftingRows())
        return;
    // Several handlers come here after one change, so the number is compared with the last one
    // sent. Moving to another column, or sorting a row from view row 2 to 9, keeps the source row
    // and sends nothing.
    const int src = currentSourceRow();
    if (src == m_lastSourceRow)
        return;
    m_lastSourceRow = src;
    emit currentSourceRowChanged(src);
}

// True for the table itself and for a cell editor, which lives in the viewport. A filter editor
// sits in the header and does not count, so typing a filter does not lose the focus when the
// current row changes.
static bool focusInTable(GridTable *t)
{
    QWidget *f = QApplication::focusWidget();
    return f && (f == t || t->viewport()->isAncestorOf(f));
}

void GridView::selectCurrentRow()
{
    const QModelIndex cur = m_selection->currentIndex();
    const QItemSelection now = m_selection->selection();
    // Clearing the selection calls this slot again; the second time the selection is empty and it
    // ends.
    if (!cur.isValid()) {
        if (!now.isEmpty())
            m_selection->clearSelection();
        return;
    }
    const int last = m_model->columnCount() - 1;
    // Exactly one range that covers the current row from the first to the last column is the
    // wanted state. Stopping here also ends the recursion, because the select below triggers
    // selectionChanged and so this slot.
    if (now.size() == 1 && now.first().top() == cur.row() && now.first().bottom() == cur.row()
        && now.first().left() == 0 && now.first().right() == last)
        return;
    m_selection->select(cur, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridView::onCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    // The selection and the indicator are put right before the signal goes out, so listeners find
    // a consistent grid.
    selectCurrentRow();
    m_model->setIndicatorRow(current.row());
    announceCurrent();
    if (!current.isValid())
        return;
    GridTable *owner = tableOf(current.column());
    if (!owner)
        return;
    // The focus follows the current cell into another band only if a table already had it;
    // otherwise it stays where the user is working.
    const bool focused = std::any_of(m_tables.begin(), m_tables.end(), focusInTable);
    if (focused && !focusInTable(owner))
        owner->setFocus(Qt::OtherFocusReason);
    // Only the owning table scrolls to the cell. Its vertical bar then takes the other bands along
    // through syncVertical.
    owner->scrollTo(current);
    // The flag lets one queued check serve several moves: ten moves before the event loop runs
    // again cause one check.
    if (!m_endCheckQueued) {
        // Once the views are done with the move; they may not fetch from inside it.
        m_endCheckQueued = true;
        QMetaObject::invokeMethod(this, &GridView::fetchIfEndShown, Qt::QueuedConnection);
    }
    // Taking the focus may have opened the editor already.
    if (m_editable && focused && (m_model->flags(current) & Qt::ItemIsEditable) && !owner->openEditor())
        owner->edit(current);
}

void GridView::tableFocused(GridTable *table)
{
    const QModelIndex cur = m_selection->currentIndex();
    // The first focus gives the grid a current cell: the first row and the first visible column of
    // the band entered. A band with no visible column, or a grid with no rows, gets none.
    if (!cur.isValid()) {
        if (m_model->rowCount() == 0)
            return;
        for (GridColumn *c : screenOrder())
            if (c->band() == table->band()) {
                m_selection->setCurrentIndex(m_model->index(0, c->index()),
                                             QItemSelectionModel::ClearAndSelect
                                                 | QItemSelectionModel::Rows);
                return;
            }
        return;
    }
    // The editor opens only in the table that shows the current cell, and not a second time when
    // one is open.
    if (m_editable && tableOf(cur.column()) == table && (m_model->flags(cur) & Qt::ItemIsEditable)
        && !table->openEditor())
        table->edit(cur);
}

void GridView::moveToNextCell(bool forward)
{
    const QModelIndex cur = m_selection->currentIndex();
    const auto cols = screenOrder();
    if (!cur.isValid() || cols.isEmpty())
        return;
    // A current column that is not on screen counts as the first one.
    int i = 0;
    for (int k = 0; k < cols.size(); ++k)
        if (cols[k]->index() == cur.column())
            i = k;
    int row = cur.row();
    // Moves in screen order and wraps at the row ends. With 3 columns and 5 rows, forward from the
    // last column of row 1 goes to the first of row 2; forward from the last cell, or back from
    // the first, stays put.
    if (forward) {
        if (++i >= cols.size()) {
            if (row + 1 >= m_model->rowCount())
                return;
            ++row;
            i = 0;
        }
    } else if (--i < 0) {
        if (row == 0)
            return;
        --row;
        i = int(cols.size()) - 1;
    }
    m_selection->setCurrentIndex(m_model->index(row, cols[i]->index()),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridView::incrementalSearch(const QString &text)
{
    if (text.isEmpty())
        return;
    // Keys typed within the keyboard input interval extend the search text, and a longer pause
    // starts a new one. The clock restarts with every key, so the pause is counted from the last
    // key, even one that matched nothing.
    const bool fresh =
        !m_searchClock.isValid() || m_searchClock.elapsed() > QApplication::keyboardInputInterval();
    m_searchClock.start();
    const QString wanted = fresh ? text : m_search + text;
    QModelIndex cur = m_selection->currentIndex();
    int col = cur.isValid() ? cur.column() : -1;
    if (col < 0) {
        const auto screen = screenOrder();
        if (screen.isEmpty())
            return;
        col = screen.first()->index();
    }
    // If "a" was found and "an" is not, m_search remains "a" and the current row stays, so a quick
    // "d" looks for "ad". The search gets the current row as its start, or row 0 when there is
    // none.
    const int row = m_model->findPrefix(col, wanted, std::max(0, cur.row()));
    if (row < 0)
        return; // keep what matched so far
    m_search = wanted;
    m_selection->setCurrentIndex(m_model->index(row, col),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Sort ----------------------------------------------------------------------------------

bool GridView::isSortedBy(int column, Qt::SortOrder *order) const
{
    // The order is written only when the column is a sort key; on false the caller's variable is
    // unchanged.
    for (const auto &k : m_model->sort())
        if (k.column == column) {
            *order = k.order;
            return true;
        }
    return false;
}

void GridView::onSectionClicked(int logicalIndex)
{
    auto keys = m_model->sort();
    // Shift adds a key or turns an existing one around in its place; a plain click leaves one key.
    // From column 2 ascending, a click on 2 gives descending, Shift and 5 give 2 descending then 5
    // ascending, and a plain click on 2 gives 2 ascending alone.
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
        auto it = std::find_if(keys.begin(), keys.end(),
                               [&](const auto &k) { return k.column == logicalIndex; });
        if (it != keys.end())
            it->order = it->order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        else
            keys.append({logicalIndex, Qt::AscendingOrder});
    } else if (keys.size() == 1 && keys.first().column == logicalIndex) {
        keys.first().order = keys.first().order == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                      : Qt::AscendingOrder;
    } else {
        keys = {{logicalIndex, Qt::AscendingOrder}};
    }
    m_model->setSort(keys);
}

void GridView::sortBy(GridColumn *column, Qt::SortOrder order, bool add)
{
    if (!column)
        return;
    auto keys = add ? m_model->sort() : QList<GridModel::SortKey>();
    // A column occurs once among the keys, so its old key is removed and the new one goes last.
    // Adding column 1 to the keys 1, 2 gives 2, 1, unlike a Shift click, which keeps the place.
    keys.removeIf([&](const auto &k) { return k.column == column->index(); });
    keys.append({column->index(), order});
    m_model->setSort(keys);
}

void GridView::clearSort()
{
    m_model->setSort({});
}

void GridView::onSectionResized(int logicalIndex, int newSize)
{
    if (m_applying)
        return;
    if (GridColumn *c = m_columns.value(logicalIndex)) {
        // Hiding a section is reported as a resize to 0. Storing that would lose the width the
        // column needs when it is shown again.
        if (newSize > 0) {
            m_applying = true;
            c->setWidth(newSize);
            m_applying = false;
        }
    }
    updateBandWidths();
    refreshStrips();
}

void GridView::onSectionMoved(GridTable *table)
{
    if (m_applying)
        return;
    QHeaderView *h = table->horizontalHeader();
    m_applying = true;
    // One move shifts the sections in between too, so every column of the band takes its new
    // place. Hidden sections of other bands are counted as well, so positions may run 0, 3, 4;
    // only their order matters.
    for (GridColumn *c : std::as_const(m_columns))
        if (c->band() == table->band())
            c->setPosition(h->visualIndex(c->index()));
    m_applying = false;
    refreshStrips();
}

void GridView::syncVertical(int value)
{
    if (m_syncing)
        return;
    // Each setValue below signals valueChanged and would come back here; the flag stops that.
    m_syncing = true;
    // Stored before the bars take it, since a bar with a shorter range clamps the value. The range
    // handler in the constructor needs the wanted position, not the clamped one.
    m_scrollRow = value;
    for (GridTable *t : m_tables)
        t->verticalScrollBar()->setValue(value);
    m_vbar->setValue(value);
    m_syncing = false;
}

// The views fetch more rows when they reach the end, but not while the current row is one the
// dataset placed beyond the rows it read (see GridModel::canFetchMore). The user scrolling to
// the end fetches all the same, and once the current row is off such rows, the last row read
// in sight fetches too.
void GridView::scrolledByUser(QScrollBar *bar)
{
    // The position is the action's; the value follows once this returns.
    if (bar->sliderPosition() >= bar->maximum() && !m_model->canFetchMore(QModelIndex()))
        m_model->fetchOnScroll();
}

void GridView::fetchIfEndShown()
{
    // Cleared first, so a move of the current cell caused by the fetch can queue another check.
    m_endCheckQueued = false;
    if (!m_model->canFetchMore(QModelIndex()))
        return;
    // Where fetched rows go: after the last row read.
    const int last = m_model->rowCount() - 1 - m_model->rowsBeyondRead();
    GridTable *t = m_tables[1];
    // The row is in sight if its top is above the lower edge and its bottom below the upper one.
    // In a viewport 300 high with rows of 20, y = 290 counts, while y = -20 does not, since -20 +
    // 20 is not above 0. With no row read yet the fetch needs no such test.
    const int y = last < 0 ? 0 : t->rowViewportPosition(last);
    if (last < 0 || (y < t->viewport()->height() && y + t->rowHeight(last) > 0))
        m_model->fetchMore(QModelIndex());
}

// Filters -------------------------------------------------------------------------------

void GridView::setFilter(GridColumn *column, const std::optional<FilterCondition> &condition)
{
    if (column)
        m_model->setFilter(column->index(), condition);
}

std::optional<FilterCondition> GridView::filter(GridColumn *column) const
{
    return column ? m_model->filter(column->index()) : std::nullopt;
}

void GridView::clearFilters()
{
    m_model->clearFilters();
}

void GridView::filterRowEdited(int column, const QString &text)
{
    // An emptied editor removes the condition instead of leaving one with empty text, so the model
    // can report that it has no filters and the hint can return.
    if (text.isEmpty())
        m_model->setFilter(column, std::nullopt);
    else
        m_model->setFilter(column, FilterCondition{FilterCondition::Contains, text});
}

// Footer --------------------------------------------------------------------------------

QVariant GridView::summaryValue(GridColumn *column) const
{
    return column ? m_model->summaryValue(column->index()) : QVariant();
}

QString GridView::summaryText(GridColumn *column) const
{
    // The value comes from the model and the column turns it into text; a null column gives an
    // empty string.
    return column ? column->summaryText(summaryValue(column)) : QString();
}

void GridView::setSummaryProvider(std::function<QVariant(const GridColumn *column)> provider)
{
    m_model->setSummaryProvider(std::move(provider));
}

void GridView::refreshSummaries()
{
    m_model->refreshSummaries();
}

// Export --------------------------------------------------------------------------------

QList<GridExportColumn> GridView::exportColumns() const
{
    // exportColumns, exportRow and exportFooter all walk screenOrder, so value i belongs to column
    // i. Columns must not be moved, shown or hidden between these calls.
    QList<GridExportColumn> out;
    for (GridColumn *c : screenOrder())
        out << GridExportColumn{c->caption(), c->kind(), c->width(), c};
    return out;
}

int GridView::exportRowCount()
{
    // Fetches the remaining rows before counting, which is why this method is not const. Call it
    // before exportRow, or the export sees just the rows fetched so far.
    m_model->fetchAll();
    return m_model->rowCount();
}

QVariantList GridView::exportRow(int viewRow) const
{
    QVariantList values;
    // Raw values, not display texts, so the receiver can format them by the kind given in
    // exportColumns.
    for (GridColumn *c : screenOrder())
        values << m_model->rawValue(viewRow, c->index());
    return values;
}

void GridView::forEachExportRow(const std::function<void(const QVariantList &)> &visit)
{
    // The count is taken once, so the visitor must not change the model, its sort or its filters
    // while the loop runs.
    const int n = exportRowCount();
    for (int r = 0; r < n; ++r)
        visit(exportRow(r));
}

QVariantList GridView::exportFooter() const
{
    QVariantList values;
    // Values as the model gives them; summaryText is the formatted form.
    for (GridColumn *c : screenOrder())
        values << m_model->summaryValue(c->index());
    return values;
}
