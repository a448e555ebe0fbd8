#include "widgets/grid/rowlink.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

#include "data/dataset.h"
#include "widgets/grid/gridview.h"
#include "widgets/base/guard.h"

CurrentRowLink::CurrentRowLink(GridView *view, Dataset *dataset, QWidget *window)
    : QObject(window), m_view(view), m_dataset(dataset)
{
    connect(view, &GridView::currentSourceRowChanged, this,
            guarded(window, [this](int row) { gridMoved(row); }));
    connect(dataset, &DataRecord::currentChanged, this, [this] { datasetMoved(); });
    connect(dataset, &DataRecord::stateChanged, this, [this] {
        if (m_dataset->state() == DataState::Insert)
            m_inserting = true;
        else if (m_dataset->state() == DataState::Inactive)
            m_inserting = false;
    });
    connect(dataset, &Dataset::rowWritten, this, [this] { m_inserting = false; });
    // A cancelled insert goes back to the row that was current before it, which the dataset
    // knows; any other removal of the current row leaves the choice to what the clerk sees.
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) {
        if (row != m_dataset->currentRow())
            return;
        m_removal = m_inserting ? Removal::DatasetDecides : Removal::GridDecides;
        m_inserting = false;
    });
    showDatasetRow();
}

void CurrentRowLink::quietly(const std::function<void()> &change)
{
    // Also after a step that failed: the grid shows the row the dataset stopped on.
    const auto show = qScopeGuard([this] { showDatasetRow(); });
    const QScopedValueRollback<bool> quiet(m_syncing, true);
    change();
}

void CurrentRowLink::showDatasetRow(GridColumn *column)
{
    if (!m_view || m_dataset->currentRow() < 0)
        return;
    const QScopedValueRollback<bool> quiet(m_syncing, true);
    if (column)
        m_view->setCurrentCell(m_dataset->currentRow(), column);
    else
        m_view->setCurrentSourceRow(m_dataset->currentRow());
}

void CurrentRowLink::gridMoved(int sourceRow)
{
    if (m_syncing || m_removal != Removal::None || sourceRow < 0 || sourceRow == m_dataset->currentRow())
        return;
    // Once the error has been shown as well: the view may still be moving when it is thrown.
    auto back = [this] {
        showDatasetRow();
        QTimer::singleShot(0, this, [this] { showDatasetRow(); });
    };
    const QScopedValueRollback<bool> quiet(m_syncing, true);
    try {
        if (m_dataset->isEditing() && m_mayLeave && !m_mayLeave()) {
            m_syncing = false;
            back();
            return;
        }
        m_dataset->setCurrentRow(sourceRow);
    } catch (...) {
        m_syncing = false;
        back();
        throw;
    }
}

void CurrentRowLink::datasetMoved()
{
    const Removal removal = std::exchange(m_removal, Removal::None);
    if (m_syncing || !m_view)
        return;
    if (removal == Removal::GridDecides) {
        const int row = m_view->currentSourceRow();
        if (row >= 0 && row != m_dataset->currentRow()) {
            const QScopedValueRollback<bool> quiet(m_syncing, true);
            m_dataset->setCurrentRow(row);
            return;
        }
    }
    showDatasetRow();
}
