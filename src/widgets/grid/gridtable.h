#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

#include "widgets/columns/gridcolumn.h"

class GridView;
class GridHeader;

// One band of a grid: a table view showing only its band's columns, scrolled vertically
// together with the other bands.
class GridTable : public QTableView
{
    Q_OBJECT
public:
    GridTable(GridView *grid, Band band, QWidget *parent);

    Band band() const { return m_band; }
    GridHeader *gridHeader() const { return m_header; }
    QWidget *openEditor() const; // the current cell's editor, if one is open
    // What leaving the cell does with the open editor's text, for a window that ends its work
    // while the editor still has the focus: stored when valid; false, with the grid's warning,
    // when not. Invokable: the editing windows find every widget that offers these two.
    Q_INVOKABLE bool commitOpenEditor();
    // Closes the open editor without storing its text.
    Q_INVOKABLE void discardOpenEditor();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void updateGeometries() override;

private:
    GridView *m_grid;
    GridHeader *m_header;
    Band m_band;
};

// Paints cells with the window's style callback and edits them with the column's editor
// (a plain line editor unless the column brings its own); refuses to leave a cell whose
// input is invalid.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(GridView *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    bool isValid(const QWidget *editor) const;
    // Shows the invalid-input warning; always returns false, for use in conditions.
    bool warnInvalid(QWidget *editor) const;

    static QString invalidInputText();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    GridColumn *columnOf(const QWidget *editor) const;

    GridView *m_grid;
};
