/*
 * Keeps the row count and column sums of a dataset's table without reading the rows into the
 * program. Asking for a figure starts the count, which runs in key ranges from zero timers, so the
 * event loop turns between slices; complete() runs the slices at once instead. m_boundary divides
 * the keys already counted from those still to come. A write on the counted side is measured
 * before and after, and the difference is added to m_figures. restart() drops everything, and
 * changed() tells when to ask again.
 */
#include "tabletotals.h"

#include <QTimer>

#include <cmath>

#include "dataset.h"
#include "datasetmodel.h"
#include "fb.h"

// Field names are kept in upper case so that sum() finds them however the caller writes them. A
// rollback restarts the count because m_figures already includes the writes it undoes.
TableTotals::TableTotals(Dataset *dataset, const QString &table, const QStringList &sumFields,
                         QObject *parent)
    : QObject(parent), m_dataset(dataset), m_table(table)
{
    for (const QString &f : sumFields)
        m_sumFields << f.toUpper();
    connect(dataset, &Dataset::aboutToWriteRow, this, &TableTotals::rowsAboutToChange);
    connect(dataset, &Dataset::rowWritten, this, &TableTotals::rowsChanged);
    // Read again, or closed: counted again when next asked.
    connect(dataset, &Dataset::reset, this, &TableTotals::restart);
    if (fb::Transaction *t = dataset->transaction()) {
        connect(t, &fb::Transaction::rolledBack, this, &TableTotals::restart);
        // The statements belong to this connection and must go before it closes; statement() and
        // countSlice() build them again when needed.
        connect(t->connection(), &fb::Connection::aboutToClose, this, [this] {
            release();
            restart();
        });
    }
}

TableTotals::~TableTotals() = default;

void TableTotals::release()
{
    m_bounds.reset();
    m_generator.reset();
    m_below.reset();
    m_range.reset();
    m_from.reset();
    m_one.reset();
}

// Builds the statement on first use and keeps it in its slot. For the sum field PRICE the columns
// are "count(*), sum(PRICE)", so column 0 is the count and column i + 1 the i-th sum; "%1" in
// `where` becomes the key field, in every place it stands.
fb::Statement &TableTotals::statement(std::unique_ptr<fb::Statement> &slot, const QString &where)
{
    if (!slot) {
        QStringList columns{QStringLiteral("count(*)")};
        for (const QString &f : std::as_const(m_sumFields))
            columns << QStringLiteral("sum(%1)").arg(f);
        QString sql = QStringLiteral("select %1 from %2").arg(columns.join(QStringLiteral(", ")), m_table);
        if (!where.isEmpty())
            sql += QStringLiteral(" where ") + where.arg(m_dataset->keyField());
        fb::Transaction *t = m_dataset->transaction()->forReading();
        slot = std::make_unique<fb::Statement>(t->connection(), sql, fb::Statement::Parameters::Named, t);
        // The column types are the same in each of these statements, so the first one built
        // settles the scales. -1 marks a type that is not rounded, such as a floating one.
        if (m_scales.empty()) {
            for (size_t i = 1; i < slot->fields().size(); ++i) {
                const fb::FieldInfo &f = slot->fields()[i];
                m_scales.push_back(f.type == fb::FieldType::Numeric ? f.scale
                                   : f.type == fb::FieldType::Integer ? 0
                                                                      : -1);
            }
        }
    }
    return *slot;
}

TableTotals::Figures TableTotals::run(fb::Statement &st,
                                      const std::vector<std::pair<QString, qint64>> &params)
{
    for (const auto &[name, value] : params)
        st.setParameter(name, value);
    st.openCursor(m_dataset->transaction()->forReading());
    Figures f;
    f.sums.assign(size_t(m_sumFields.size()), 0.0);
    if (st.fetch()) {
        f.count = st.value(0).toLongLong();
        // SQL gives null, not zero, for a sum over no rows or only null values.
        for (int i = 0; i < m_sumFields.size(); ++i)
            f.sums[size_t(i)] = st.isNull(i + 1) ? 0.0 : st.value(i + 1).toDouble();
        st.closeCursor();
    }
    return f;
}

// ---------------------------------------------------------------------------------------------
// Counting

void TableTotals::start()
{
    // Only Idle starts a count, so repeated questions neither disturb a running one nor retry a
    // failed one; restart() has to come first.
    if (m_state != State::Idle || !m_dataset || !m_dataset->isOpen())
        return;
    m_state = State::Counting;
    // The lowest possible value means that no slice has run: countSlice() takes it as the sign to
    // look up the bounds, and counted() is false for every key.
    m_boundary = std::numeric_limits<qint64>::min();
    m_figures = Figures{0, std::vector<double>(size_t(m_sumFields.size()), 0.0)};
    scheduleSlice();
}

void TableTotals::restart()
{
    const bool had = m_state != State::Idle;
    // A slice already queued compares its own generation with this one and gives up, so it cannot
    // add to a later count.
    ++m_generation;
    m_state = State::Idle;
    if (had)
        emit changed();
}

void TableTotals::scheduleSlice()
{
    // One slice per timer shot, queued again only while counting goes on. changed() comes at the
    // end, so no partial figures are announced.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation != m_generation || m_state != State::Counting)
            return;
        try {
            countSlice();
        } catch (const std::exception &e) {
            // Nothing shows rather than a wrong figure; the next re-read tries again.
            m_state = State::Failed;
            DatasetModel::reportError(fb::messageOf(e));
            return;
        }
        if (m_state == State::Counting)
            scheduleSlice();
        else
            emit changed();
    });
}

// One range of keys: the first reaches from below the lowest key, the last beyond the highest
// key known when counting started (a row added since with a higher key is in it).
void TableTotals::countSlice()
{
    fb::Transaction *t = m_dataset->transaction()->forReading();
    Figures f;
    // With keys from 1, a generator at 2500 and m_sliceKeys of 1000, the slices are below 1001,
    // 1001 to 2000, 2001 to 3000, and 3001 upwards.
    if (m_boundary == std::numeric_limits<qint64>::min()) {
        if (!m_bounds)
            m_bounds = std::make_unique<fb::Statement>(
                t->connection(), QStringLiteral("select min(%1) from %2").arg(m_dataset->keyField(), m_table),
                fb::Statement::Parameters::Named, t);
        m_bounds->openCursor(t);
        const bool empty = !m_bounds->fetch() || m_bounds->isNull(0);
        const qint64 lowest = empty ? 0 : m_bounds->value(0).toLongLong();
        if (m_bounds->isCursorOpen())
            m_bounds->closeCursor();
        // Without a generator this stays the lowest key, so the second slice already takes all the
        // remaining rows.
        m_lastKey = lowest;
        // gen_id with a step of 0 reads the generator without advancing it.
        if (!m_dataset->generator().isEmpty()) {
            if (!m_generator)
                m_generator = std::make_unique<fb::Statement>(
                    t->connection(),
                    QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(m_dataset->generator()),
                    fb::Statement::Parameters::Named, t);
            m_generator->openCursor(t);
            if (m_generator->fetch()) {
                m_lastKey = std::max(lowest, m_generator->value(0).toLongLong());
                m_generator->closeCursor();
            }
        }
        m_boundary = lowest + m_sliceKeys;
        // The cast gives the parameter 64 bits whatever the key column's type, as a boundary may
        // lie beyond the range of a smaller one.
        f = run(statement(m_below, QStringLiteral("%1 < cast(:HI as bigint)")), {{QStringLiteral("HI"), m_boundary}});
    } else if (m_boundary > m_lastKey) {
        f = run(statement(m_from, QStringLiteral("%1 >= cast(:LO as bigint)")), {{QStringLiteral("LO"), m_boundary}});
        // From here on counted() accepts every key below the largest 64-bit value, so later writes
        // are followed wherever they fall.
        m_boundary = std::numeric_limits<qint64>::max();
        m_state = State::Complete;
    } else {
        const qint64 hi = m_boundary + m_sliceKeys;
        f = run(statement(m_range, QStringLiteral("%1 >= cast(:LO as bigint) and %1 < cast(:HI as bigint)")),
                {{QStringLiteral("LO"), m_boundary}, {QStringLiteral("HI"), hi}});
        m_boundary = hi;
    }
    m_figures.count += f.count;
    for (size_t i = 0; i < f.sums.size(); ++i)
        m_figures.sums[i] += f.sums[i];
}

// Counts to the end without returning to the event loop, so the caller waits and an exception from
// a slice reaches it. In a state other than Idle or Counting no slice runs.
void TableTotals::complete()
{
    start();
    while (m_state == State::Counting)
        countSlice();
    ++m_generation; // the slice already queued has nothing left to do
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Rows written by the dataset

bool TableTotals::counted(qint64 key) const
{
    return (m_state == State::Counting || m_state == State::Complete) && key < m_boundary;
}

// Keys on the counted side: a row beyond the boundary is left to the slice that reaches it.
QList<qint64> TableTotals::countedKeys(const QVariant &oldKey, const QVariant &newKey) const
{
    // An unchanged key is listed once, or its row would be measured twice. If a key moves from 5
    // to 5000 with the boundary at 2001, only 5 is listed: the row leaves the figures now and the
    // slice that reaches 5000 adds it again.
    QList<qint64> keys;
    for (const QVariant &k : {oldKey, newKey})
        if (!k.isNull() && counted(k.toLongLong()) && !keys.contains(k.toLongLong()))
            keys << k.toLongLong();
    return keys;
}

// A key without a row adds nothing, which is how a row that is new or gone shows up in the
// difference.
TableTotals::Figures TableTotals::rowsOf(const QList<qint64> &keys)
{
    Figures f{0, std::vector<double>(size_t(m_sumFields.size()), 0.0)};
    fb::Statement &one = statement(m_one, QStringLiteral("%1 = cast(:K as bigint)"));
    for (qint64 k : keys) {
        const Figures r = run(one, {{QStringLiteral("K"), k}});
        f.count += r.count;
        for (size_t i = 0; i < r.sums.size(); ++i)
            f.sums[i] += r.sums[i];
    }
    return f;
}

void TableTotals::rowsAboutToChange(const QVariant &oldKey, const QVariant &newKey)
{
    // Cleared first, so that a write with no counted key does not leave the figures of an earlier
    // one behind.
    m_before = Figures{};
    const QList<qint64> keys = countedKeys(oldKey, newKey);
    if (keys.isEmpty())
        return;
    try {
        m_before = rowsOf(keys);
    } catch (const std::exception &) {
        // The figures cannot follow this write: counted again when next asked.
        restart();
    }
}

void TableTotals::rowsChanged(const QVariant &oldKey, const QVariant &newKey)
{
    const QList<qint64> keys = countedKeys(oldKey, newKey);
    if (keys.isEmpty())
        return;
    try {
        const Figures after = rowsOf(keys);
        // A new row goes from 0 to 1 and adds one, a deleted row takes one off, and a price
        // changed from 10 to 12 adds 2 to its sum. m_before may have no sums, hence the size check
        // below.
        m_figures.count += after.count - m_before.count;
        for (size_t i = 0; i < after.sums.size(); ++i)
            m_figures.sums[i] += after.sums[i] - (i < m_before.sums.size() ? m_before.sums[i] : 0.0);
    } catch (const std::exception &) {
        restart();
        return;
    }
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Figures

double TableTotals::rounded(int i, double v) const
{
    // Sums of doubles drift in the last digits. With scale 2, 0.30000000000000004 becomes 30 after
    // scaling and rounding, then 0.3.
    const int scale = size_t(i) < m_scales.size() ? m_scales[size_t(i)] : -1;
    if (scale < 0)
        return v;
    const double f = std::pow(10.0, scale);
    return std::round(v * f) / f;
}

std::optional<qint64> TableTotals::count()
{
    // No value means not known yet, never zero; the question itself sets the count going.
    if (m_state != State::Complete) {
        start();
        return std::nullopt;
    }
    qint64 n = m_figures.count;
    if (m_dataset && m_dataset->state() == DataState::Insert)
        ++n; // a row not yet sent
    return n;
}

std::optional<double> TableTotals::sum(const QString &field)
{
    const int i = int(m_sumFields.indexOf(field.toUpper()));
    // A field that was not given to the constructor has no sum, and asking for it does not start a
    // count.
    if (i < 0)
        return std::nullopt;
    if (m_state != State::Complete) {
        start();
        return std::nullopt;
    }
    double v = m_figures.sums[size_t(i)];
    // The stored figures stay as they are; the edit is added to a copy. With a sum of 100 and a
    // value changed from 10 to 12 but not yet written, the answer is 102.
    if (m_dataset && m_dataset->hasCurrent()) {
        const int f = m_dataset->fieldIndex(field);
        // The row being edited counts as typed: a new row whole, a changed one by its change.
        if (m_dataset->state() == DataState::Insert)
            v += m_dataset->value(f).toDouble();
        else if (m_dataset->state() == DataState::Edit)
            v += m_dataset->value(f).toDouble() - m_dataset->storedValue(f).toDouble();
    }
    return rounded(i, v);
}
