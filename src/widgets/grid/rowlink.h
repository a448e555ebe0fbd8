#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class Dataset;
class GridColumn;
class GridView;
class QWidget;

// Keeps a grid's current row and a dataset's current row one and the same, both ways. The
// grid moving moves the dataset (which posts the row it leaves); a row that cannot be left
// brings the grid back to it. The dataset moving (insert, search, re-read) moves the grid.
// After a delete the grid decides: the row that followed the deleted one on screen, or the
// one before it at the end, in whatever order the grid sorts; the dataset takes that row.
class CurrentRowLink : public QObject
{
public:
    // Errors of the dataset's moves are shown over `window`.
    CurrentRowLink(GridView *view, Dataset *dataset, QWidget *window);

    // Asked before the dataset leaves an edited row for another the grid went to; false (or
    // an exception) keeps the dataset where it is and brings the grid back.
    void setLeaveCheck(std::function<bool()> mayLeave) { m_mayLeave = std::move(mayLeave); }

    // Runs `change` on the dataset without the grid following each step, then puts the grid
    // on the dataset's row (a new row shows once it is filled, not empty on the way).
    void quietly(const std::function<void()> &change);

    // The grid to the dataset's row, and to `column` there when one is given.
    void showDatasetRow(GridColumn *column = nullptr);

private:
    void gridMoved(int sourceRow);
    void datasetMoved();

    QPointer<GridView> m_view;
    Dataset *m_dataset;
    std::function<bool()> m_mayLeave;
    bool m_syncing = false;
    bool m_inserting = false; // an inserted row not yet posted: removing it is a cancel
    enum class Removal { None, GridDecides, DatasetDecides } m_removal = Removal::None;
};
