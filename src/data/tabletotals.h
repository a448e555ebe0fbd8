#pragma once
// The row count of a whole table and the sums of some of its columns, as a dataset over that
// table sees them (its transaction, its row being edited), without fetching the rows.
//
// The database counts them in slices of keys run from the event loop, so that a window over a
// large table shows at once and stays answerable; until the last slice the figures are empty.
// From then on every row the dataset writes is read by key before and after the statement, so
// that the figures follow its inserts, updates and deletes exactly (a trigger's doing
// included), and the row being edited counts as it is typed. A rollback of the transaction or
// a re-read of the dataset counts again.
//
//   TableTotals totals(Frm_DataModule->Tbl_Sefer, "SEFER", {"TONAJ", "PRIM"});
//   totals.count();        // empty at first: counting starts
//   totals.sum("TONAJ");   // known once changed() has said so

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class Dataset;
namespace fb {
class Statement;
}

class TableTotals : public QObject
{
    Q_OBJECT
public:
    // The dataset must show every row of `table` (its update table), keyed by its key field.
    TableTotals(Dataset *dataset, const QString &table, const QStringList &sumFields,
                QObject *parent = nullptr);
    ~TableTotals() override;

    bool isComplete() const { return m_state == State::Complete; }
    // Empty until counted; asking starts the counting.
    std::optional<qint64> count();
    std::optional<double> sum(const QString &field);

    // Counts what is left at once.
    void complete();
    // Keys per slice; each slice is one indexed range of the key.
    void setSliceKeys(qint64 keys) { m_sliceKeys = keys; }

signals:
    // The figures changed other than through the row being edited: counting ended, a row was
    // written, or counting starts again.
    void changed();

private:
    enum class State { Idle, Counting, Complete, Failed };
    struct Figures
    {
        qint64 count = 0;
        std::vector<double> sums;
    };

    void start();
    void restart();
    void scheduleSlice();
    void countSlice();
    Figures run(fb::Statement &statement, const std::vector<std::pair<QString, qint64>> &params);
    Figures rowsOf(const QList<qint64> &keys);
    bool counted(qint64 key) const;
    void rowsAboutToChange(const QVariant &oldKey, const QVariant &newKey);
    void rowsChanged(const QVariant &oldKey, const QVariant &newKey);
    QList<qint64> countedKeys(const QVariant &oldKey, const QVariant &newKey) const;
    fb::Statement &statement(std::unique_ptr<fb::Statement> &slot, const QString &where);
    double rounded(int i, double v) const;
    void release();

    QPointer<Dataset> m_dataset;
    QString m_table;
    QStringList m_sumFields;
    qint64 m_sliceKeys = 50000;

    State m_state = State::Idle;
    int m_generation = 0;
    // Keys below the boundary are counted in m_figures; the rest are left to later slices.
    qint64 m_boundary = std::numeric_limits<qint64>::min();
    qint64 m_lastKey = 0; // the highest key known when counting started
    Figures m_figures;
    Figures m_before; // the rows about to be written, as they were
    std::vector<int> m_scales; // per sum: decimals of its type, -1 for floating point

    std::unique_ptr<fb::Statement> m_bounds, m_generator, m_below, m_range, m_from, m_one;
};
