#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

#include "widgets/columns/gridcolumn.h"
#include "widgets/grid/gridfilter.h"

class QAbstractItemModel;
class QItemSelectionModel;
class QLabel;
class QMenu;
class QScrollBar;
class QTableView;
class QToolButton;
class GridFooter;
class GridHeader;
class GridModel;
class GridTable;

// What an exporter needs of a visible column.
struct GridExportColumn
{
    QString caption;
    ColumnKind kind;
    int width; // pixels
    const GridColumn *column;
};

// A table view over any table-shaped model, configured by a window from a table of
// columns: fixed left and right bands around a scrolling middle, header sort in Turkish
// order, filter row and header filters, footer summaries, row indicator, in-place editing,
// incremental search, per-cell styles, column chooser and a layout saved to a file.
class GridView : public QFrame
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    // Columns are given once, before or after the model; their order here is the view
    // order the column chooser lists.
    void setColumns(const QList<ColumnSpec> &columns);
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const;
    GridModel *gridModel() const { return m_model; }

    GridColumn *column(const QString &name) const;
    QList<GridColumn *> columns() const { return m_columns; } // by model index
    QList<GridColumn *> viewOrder() const { return m_viewOrder; }
    void setColumnVisibleAt(int viewPosition, bool visible);
    QList<GridColumn *> screenOrder() const; // visible columns, band then position

    // Options.
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    void setRowIndicatorVisible(bool on);
    bool isRowIndicatorVisible() const { return m_rowIndicator; }
    void setFilterRowVisible(bool on);
    bool isFilterRowVisible() const { return m_filterRowVisible; }
    void setFooterVisible(bool on);
    bool isFooterVisible() const { return m_footerVisible; }
    void setColumnChooserEnabled(bool on);
    void setBandSeparators(bool on);
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }
    void setCellStyle(CellStyleCallback callback);
    const CellStyleCallback &cellStyle() const { return m_cellStyle; }

    // Rows.
    int rowCount() const; // rows shown
    int sourceRow(int viewRow) const;
    QString displayText(int viewRow, GridColumn *column) const;
    int currentSourceRow() const;
    void setCurrentSourceRow(int sourceRow);
    GridColumn *currentColumn() const;
    void setCurrentColumn(GridColumn *column);
    // Row and column in one move, so that no editor opens on the way.
    void setCurrentCell(int sourceRow, GridColumn *column);

    // Sort.
    void sortBy(GridColumn *column, Qt::SortOrder order, bool add = false);
    void clearSort();

    // Filters.
    void setFilter(GridColumn *column, const std::optional<FilterCondition> &condition);
    std::optional<FilterCondition> filter(GridColumn *column) const;
    void clearFilters();
    // The header filter's entries: the four fixed ones, then the distinct values.
    QStringList headerFilterEntries(GridColumn *column) const;
    // Applies an entry of the header filter; "(Özel...)" asks for a condition.
    void applyHeaderFilterEntry(GridColumn *column, const QString &entry);

    // Footer.
    QVariant summaryValue(GridColumn *column) const;
    QString summaryText(GridColumn *column) const;
    // Footer values from elsewhere instead of from the rows (see GridModel); the provider's
    // owner calls refreshSummaries() when they change.
    void setSummaryProvider(std::function<QVariant(const GridColumn *column)> provider);
    void refreshSummaries();

    // Layout file; false (and the layout untouched) when missing or unreadable.
    bool saveLayout(const QString &path) const;
    bool restoreLayout(const QString &path);

    // Export: visible columns in screen order, then the shown rows' raw values.
    QList<GridExportColumn> exportColumns() const;
    int exportRowCount();
    QVariantList exportRow(int viewRow) const;
    void forEachExportRow(const std::function<void(const QVariantList &values)> &visit);
    QVariantList exportFooter() const;

    // The band tables (for windows and tests); middle is always present.
    QTableView *bandView(Band band) const;
    QToolButton *columnChooserButton() const { return m_chooserButton; }
    QLabel *filterRowHint() const { return m_filterHint; }
    // Shown while rows for the footer are still arriving after the first second.
    QWidget *loadProgress() const { return m_progress; }
    GridHeader *header(Band band) const;

    // Reached from the band tables and the header.
    void moveToNextCell(bool forward);
    void incrementalSearch(const QString &text);
    void showHeaderFilter(int column, GridHeader *header);
    void filterRowEdited(int column, const QString &text);
    // A click on the filter row's hint at this point: the cursor into the cell beneath it.
    void activateFilterRow(const QPoint &globalPos);
    // The cursor into the filter row's cell of this column (when the column shows).
    void focusFilterCell(GridColumn *column);
    // The focus into the band of the current cell (the middle band when there is none).
    void focusRows();
    // Escape where `focus` is: when it is in a grid's filter cell or open cell editor, that
    // edit is cancelled, the key is spent and true returned; elsewhere false, and the key is
    // the window's (a list window closes).
    static bool cancelEditAt(QWidget *focus);
    void tableFocused(GridTable *table);
    GridTable *tableOf(int column) const;
    void showColumnChooser();
    bool isSortedBy(int column, Qt::SortOrder *order) const;
    void refreshOverlays();

signals:
    void currentSourceRowChanged(int sourceRow);
    // Double click or Enter on a row of a read-only grid.
    void rowActivated(int sourceRow);
    void layoutChanged();
    // Before the context menu (right click or the menu key) shows: windows add their commands.
    void contextMenuAboutToShow(QMenu *menu);

public:
    // The context menu as it would show now; empty when no window added anything.
    QMenu *makeContextMenu(QWidget *parent);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLayout();
    void resolveFields(QAbstractItemModel *model);
    void updateBandWidths();
    void placeFilterHint();
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void selectCurrentRow();
    void onSectionClicked(int logicalIndex);
    void onSectionResized(int logicalIndex, int newSize);
    void onSectionMoved(GridTable *table);
    void syncVertical(int value);
    void scrolledByUser(QScrollBar *bar);
    void fetchIfEndShown();
    void announceCurrent();
    void refreshStrips();
    void applyDesignSort();
    void showLoadProgress(int rows, bool complete);

    GridModel *m_model;
    QItemSelectionModel *m_selection = nullptr;
    std::array<GridTable *, 3> m_tables{};
    std::array<QWidget *, 3> m_boxes{};
    std::array<GridFooter *, 3> m_footers{};
    std::array<QWidget *, 2> m_separators{};
    QScrollBar *m_vbar;
    QScrollBar *m_hbar;
    QToolButton *m_chooserButton;
    QLabel *m_filterHint;
    QWidget *m_progress;
    QLabel *m_progressText;
    QElapsedTimer m_loadClock;
    QMetaObject::Connection m_resolveConnection;
    QList<GridColumn *> m_columns;
    QList<GridColumn *> m_viewOrder;
    CellStyleCallback m_cellStyle;
    QString m_emptyText;
    QString m_search;
    QElapsedTimer m_searchClock;
    bool m_editable = false;
    bool m_rowIndicator = true;
    bool m_filterRowVisible = false;
    bool m_filterRowActive = false;
    bool m_footerVisible = false;
    bool m_chooser = false;
    bool m_separatorsOn = false;
    bool m_ready = false;
    bool m_bandUsed[3] = {false, true, false};
    bool m_applying = false;
    bool m_syncing = false;
    int m_scrollRow = 0; // the first row shown, the same in every band
    bool m_endCheckQueued = false;
    int m_lastSourceRow = -1;
    int m_savedSourceRow = -1;
    int m_savedColumn = -1;
    int m_followSource = -1; // where the current row goes once the source's removal is done
    int m_followColumn = 0;
};
