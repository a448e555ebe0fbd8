/*
 * Puts one GridView into a margin-free layout so that it fills the widget.
 */
#include "widgets/grid/grid.h"

#include <QVBoxLayout>

Grid::Grid(QWidget *parent) : QWidget(parent), m_view(new GridView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}
