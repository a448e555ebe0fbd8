#pragma once
// The pivot grid a window places: a PivotTable painted as row headings on the left, column
// headings above (each column value over its data fields), the data cells with their totals,
// and groups that expand and collapse by their [+]/[-] buttons or the context menu. Headings
// stay in view while the cells scroll. Configured from a table of fields.

#include <QAbstractScrollArea>
#include <QList>

#include <vector>

#include "widgets/pivot/pivottable.h"

class QMenu;

class PivotGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PivotGrid(QWidget *parent = nullptr);

    PivotTable *table() const { return m_table; }
    void setFields(const QList<PivotFieldSpec> &fields) { m_table->setFields(fields); }
    void setSourceModel(QAbstractItemModel *model) { m_table->setSourceModel(model); }

    // Pixel widths of the sheet's columns: the heading columns, then every column value's
    // data fields, as the screen shows them.
    int headingWidth(int level) const { return m_headingWidths[size_t(level)]; }
    int dataWidth(int dataField) const { return m_dataWidths[size_t(dataField)]; }
    int rowHeight() const { return m_rowHeight; }

    // Where a heading or data cell is drawn now, in viewport coordinates; empty when the
    // line is scrolled out of view. For windows and tests that point at a group.
    QRect headingRect(PivotAxis axis, int line, int level) const;
    QRect expandButtonRect(PivotAxis axis, int line, int level) const;
    void scrollToLine(int line);

    // The texts of the pivot's own commands.
    static QString expandText();    // "Genişlet"
    static QString collapseText();  // "Daralt"
    static QString expandAllText(); // "Tümünü Genişlet"
    static QString collapseAllText(); // "Tümünü Daralt"

signals:
    // Before the context menu shows: windows may add their own commands to it.
    void contextMenuAboutToShow(QMenu *menu);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *event) override;

private:
    struct Hit
    {
        bool valid = false;
        PivotAxis axis = PivotAxis::Rows;
        PivotLayout::Heading heading;
        bool onButton = false;
    };

    void measure();
    void updateScrollBars();
    int dataColumnCount() const;
    int dataFieldCount() const;
    int headerHeight() const;
    int headingAreaWidth() const;
    int columnLeft(int dataColumn) const; // viewport x of a data column's left edge
    int lineTop(int line) const;          // viewport y of a row line's top edge
    int firstVisibleDataColumn() const;
    QRect spanRect(PivotAxis axis, const PivotLayout::Heading &h) const;
    QRect buttonRectIn(PivotAxis axis, const QRect &span) const;
    Hit hitTest(const QPoint &pos) const;
    void paintHeadingCell(QPainter &p, PivotAxis axis, const PivotLayout::Heading &h, const QRect &clip);
    void paintCornerAndCaptions(QPainter &p);

    PivotTable *m_table;
    std::vector<int> m_headingWidths;
    std::vector<int> m_dataWidths;
    int m_dataLineWidth = 0; // one column value's data fields together
    int m_rowHeight = 20;
};
