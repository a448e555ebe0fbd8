#pragma once

#include <QWidget>

#include "widgets/grid/gridview.h"

// The grid control a window places (and promotes in its .ui file): a frame around one view
// that does the work. The window names both, e.g. "cxGrid1" and "cxGridDBBandedTableView1".
class Grid : public QWidget
{
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);

    GridView *view() const { return m_view; }

private:
    GridView *m_view;
};
