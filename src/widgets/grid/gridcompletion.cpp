#include "widgets/grid/gridmodel.h"

// Rows the footers need, fetched in slices while the window stays responsive, and every row
// at once when an output or a jump to the end needs them.

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "widgets/base/sourcemodel.h"

namespace {

// Rows fetched in the background for the footers, per turn of the event loop: short enough
// that typing and painting never wait noticeably.
constexpr qint64 kCompletionSliceMs = 25;
// How often rows arriving in the background are told to the views.
constexpr qint64 kAnnounceMs = 250;

} // namespace

void GridModel::flushHeld()
{
    if (m_held == 0)
        return;
    const int last = int(m_visible.size()) - 1;
    const bool blocked = std::exchange(m_fetchBlocked, true);
    beginInsertRows(QModelIndex(), last - m_held + 1, last);
    m_held = 0;
    endInsertRows();
    m_fetchBlocked = blocked;
    m_lastAnnounced.start();
}

// Sorted or filtered rows are only right once every row is in; footers can wait.
bool GridModel::needsAllRows() const
{
    return !m_sort.isEmpty() || !m_filters.empty();
}

// Footers from a provider need no rows of ours.
bool GridModel::hasSummaries() const
{
    if (m_summaryProvider)
        return false;
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [](const GridColumn *c) { return c->summary() != Summary::None; });
}

bool GridModel::isComplete() const
{
    return !m_source || !m_source->canFetchMore(QModelIndex());
}

void GridModel::scheduleCompletion()
{
    if (m_completionQueued || m_completionStopped || isComplete() || !hasSummaries())
        return;
    m_completionQueued = true;
    QTimer::singleShot(0, this, &GridModel::completeSlice);
}

void GridModel::completeSlice()
{
    m_completionQueued = false;
    if (m_completionStopped || !hasSummaries())
        return;
    QElapsedTimer clock;
    clock.start();
    if (!m_lastAnnounced.isValid())
        m_lastAnnounced.start();
    // The views may have fetched the last rows meanwhile; the end is announced all the same.
    m_holding = true;
    while (m_source && m_source->canFetchMore(QModelIndex())) {
        if (!sourcemodel::fetchMore(m_source)) {
            m_completionStopped = true;
            break;
        }
        if (clock.elapsed() >= kCompletionSliceMs)
            break;
    }
    m_holding = false;
    const bool complete = isComplete();
    if (complete || m_completionStopped || m_lastAnnounced.elapsed() >= kAnnounceMs)
        flushHeld();
    emit summariesChanged();
    emit completionProgress(m_sourceRows, complete || m_completionStopped);
    if (!complete)
        scheduleCompletion();
}

bool GridModel::fetchAll()
{
    if (!m_source)
        return false;
    flushHeld();
    const bool waits = m_source->canFetchMore(QModelIndex());
    if (waits)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++m_suspended;
    const bool added = sourcemodel::fetchRest(m_source);
    --m_suspended;
    if (waits)
        QGuiApplication::restoreOverrideCursor();
    if (m_stale) {
        m_stale = false;
        beginResetModel();
        onSourceReset();
        endResetModel();
    }
    if (waits)
        emit completionProgress(m_sourceRows, isComplete());
    return added;
}
