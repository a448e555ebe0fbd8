#pragma once

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>

#include <vector>

class GridView;
class GridFilterRow;

// A band's column header: sort marks for every sorted column, a filter drop-down button
// in the sections that have one, and below the sections the band's part of the filter row.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    GridHeader(GridView *grid, QWidget *parent);

    void setFilterRowVisible(bool on);
    bool isFilterRowVisible() const { return m_filterRowHeight > 0; }
    GridFilterRow *filterRow() const { return m_filterRow; }
    int sectionsHeight() const;
    QRect filterButtonRect(int logicalIndex) const; // viewport coordinates

    QSize sizeHint() const override;

signals:
    void filterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFilterRow();

    GridView *m_grid;
    GridFilterRow *m_filterRow;
    int m_filterRowHeight = 0;
};

// One line editor per visible column of a band, kept under the header sections through
// resizing, moving and horizontal scrolling; typing filters at once.
class GridFilterRow : public QWidget
{
    Q_OBJECT
public:
    GridFilterRow(GridView *grid, GridHeader *header);

    void relayout();
    void syncTexts();
    void dropEditors(); // the grid's columns were replaced
    QLineEdit *editor(int logicalIndex) const;
    // Escape in a cell: its text and filter go back to what they were when the cell took the
    // focus, and the focus goes back to the rows. False when no cell of this row has the focus.
    bool cancelEdit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GridView *m_grid;
    GridHeader *m_header;
    std::vector<QPointer<QLineEdit>> m_edits;
};

// A band's footer: the columns' summaries, under their sections.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(GridView *grid, QHeaderView *header, QWidget *parent);
    QSize sizeHint() const override;
    // The font a total is drawn in: smaller (down to 5 pt) when the text is wider than `width`.
    static QFont fittedFont(QFont font, const QString &text, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GridView *m_grid;
    QHeaderView *m_header;
};
