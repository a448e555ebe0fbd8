#pragma once
// The buffered dataset: a select whose rows are fetched on demand and stored compactly, plus
// insert, update, delete and refresh statements on one update table keyed by ID. Posting and
// deleting run at once in the dataset's transaction, uncommitted.

#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "fb.h"
#include "record.h"

class RowStore;

// A guarded write found the row changed or deleted by another user since it was read: nothing
// was written, and the row has been read again.
class RowConflict : public fb::Error
{
public:
    enum class Kind { Changed, Deleted };
    RowConflict(Kind kind, bool deleting);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

class Dataset : public DataRecord
{
    Q_OBJECT
public:
    explicit Dataset(const QString &name, QObject *parent = nullptr);
    ~Dataset() override;

    // Configuration.
    void setTransaction(fb::Transaction *t);
    fb::Transaction *transaction() const { return m_transaction; }
    // What a select returns. WholeTable: every row of the update table, in no particular
    // order or in key order (setKeyOrder), so that a row wanted by key may be brought alone by the refresh statement
    // instead of fetching up to it.
    enum class Scope { Query, WholeTable };
    void setSelectSql(const QString &sql, Scope scope = Scope::Query);
    QString selectSql() const { return m_selectSql; }
    Scope scope() const { return m_scope; }
    void setInsertSql(const QString &sql) { m_insertSql = sql; resetStatements(); }
    void setUpdateSql(const QString &sql) { m_updateSql = sql; resetStatements(); }
    void setDeleteSql(const QString &sql) { m_deleteSql = sql; resetStatements(); }
    void setRefreshSql(const QString &sql) { m_refreshSql = sql; resetStatements(); }
    QString insertSql() const { return m_insertSql; }
    QString updateSql() const { return m_updateSql; }
    QString deleteSql() const { return m_deleteSql; }
    QString refreshSql() const { return m_refreshSql; }
    void setGenerator(const QString &name) { m_generator = name; }
    // The next `rows` inserts take their keys from the generator in blocks, one round trip for
    // many rows, still ascending in the order of the inserts. Keys of a block left unused are
    // spent like those of a cancelled row; whatever is left is given up when the transaction
    // ends, so that a later row never takes a key older than another user's.
    void reserveKeys(qint64 rows);
    QString generator() const { return m_generator; }
    void setKeyField(const QString &name) { m_keyField = name.toUpper(); }
    QString keyField() const { return m_keyField; }
    bool isReadOnly() const { return m_insertSql.isEmpty() && m_updateSql.isEmpty() && m_deleteSql.isEmpty(); }
    // Parameters of the select (":NAME"), kept until the select text changes.
    void setParam(const QString &name, const QVariant &value);
    // With Scope::WholeTable: the select returns the rows in the order of their key (it says
    // "order by" the key, which the server walks by the key's index without sorting); a row
    // brought alone by key and every inserted row take their key's place among the rows, so
    // that the rows stay in key order however they came.
    void setKeyOrder(bool on) { m_keyOrder = on; }
    bool keyOrder() const { return m_keyOrder; }
    // Rows fetched by open() before anyone asks for more.
    void setInitialFetch(int rows) { m_initialFetch = rows; }
    int initialFetch() const { return m_initialFetch; }

    // Inspect mode: changes to existing rows are refused; inserting and deleting still work.
    void setRefuseEdits(bool on) { m_refuseEdits = on; }
    bool refusesEdits() const { return m_refuseEdits; }

    // A dataset that deletes but never updates (a list) deletes a row only while every column
    // its select returns still holds what was read; the select returns the update table's
    // columns under their own names. Datasets with an update statement guard their deletes by
    // the columns it writes.
    void setDeleteGuardedByAllFields(bool on) { m_deleteGuardAll = on; }

    // Operations.
    void open();
    void close();
    bool isOpen() const { return m_state != DataState::Inactive; }
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();
    void refreshCurrent();
    void fullReread();
    bool locate(const QString &field, const QVariant &value);
    void first();
    void last();
    void next();

    // Rows.
    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    bool canFetchMore() const;
    // Up to `rows` more rows, fewer when `until` passes first (never none while some remain),
    // so that a fetch between input events ends by time on a slow or busy machine.
    void fetchMore(int rows, QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
    // In key order, with rows still to read: whether the row went in beyond the last row read
    // (a new row, a row brought by key). Rows read later go in before it, not after.
    bool isBeyondRowsRead(int row) const;
    void fetchAll();
    int currentRow() const { return m_current; }
    // Moving off a row being edited posts it first.
    void setCurrentRow(int row);
    QVariant valueAt(int row, int field) const;
    QVariant key() const;
    // The current row as last read or posted, whatever is being typed into it.
    QVariant storedValue(int field) const;

    // DataRecord
    DataState state() const override { return m_state; }
    int fieldCount() const override;
    QString fieldName(int field) const override;
    fb::FieldType fieldType(int field) const override;
    // A text column's width in characters (the connection's text is one byte a character);
    // 0 for other columns.
    int fieldLength(int field) const;
    int fieldIndex(const QString &name) const override;
    QVariant value(int field) const override;
    void setValue(int field, const QVariant &v) override;
    bool hasCurrent() const override { return m_current >= 0; }
    using DataRecord::setValue;
    using DataRecord::value;

    // Bytes held for fetched rows (row store and index).
    qint64 memoryBytes() const;

signals:
    void aboutToReset();
    void reset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // Around each statement that writes a row (insert, update, delete), with the row's key
    // before and after it (null where there is none); rowWritten only when it succeeded.
    // Figures kept of the whole table read the row on both sides.
    void aboutToWriteRow(const QVariant &oldKey, const QVariant &newKey);
    void rowWritten(const QVariant &oldKey, const QVariant &newKey);

private:
    void requireOpen() const;
    void resetStatements();
    void openCursor();
    int fetchRows(int max, std::vector<quint64> &out,
                  QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
    int fetchMoreRows(int rows, QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
    int keyPlace(qint64 key) const;
    void insertRows(int row, const quint64 *refs, int count);
    void dropRow(int row);
    void dropCurrentRow();
    bool findKey(const QVariant &key);
    void setCurrentInternal(int row);
    void setState(DataState s);
    fb::Statement &statement(std::unique_ptr<fb::Statement> &slot, const QString &sql, const char *what);
    fb::Statement &refreshStatement();
    QVariant paramValue(const QString &name) const;
    qint64 keyOfRow(int row) const;
    void releaseAll();
    QVariant drawKey();
    struct Assignment
    {
        QString column;
        int field;
    };
    struct WritePlan
    {
        bool parsed = false;
        bool guarded = false; // the update has the simple form a guarded one is made from
        QString table, where;
        std::vector<Assignment> sets;
    };
    const WritePlan &writePlan();
    fb::Statement &guardedStatement(const QString &sql);
    QString guardOf(const std::vector<Assignment> &columns) const;
    [[noreturn]] void conflict(bool deleting);

    QString m_selectSql, m_insertSql, m_updateSql, m_deleteSql, m_refreshSql;
    QString m_generator;
    qint64 m_keysWanted = 0;           // inserts still to take reserved keys
    qint64 m_nextKey = 0, m_lastKey = -1; // the reserved block not yet used
    QString m_keyField = QStringLiteral("ID");
    QHash<QString, QVariant> m_params;
    fb::Transaction *m_transaction = nullptr; // writes go here
    fb::Transaction *m_cursorTransaction = nullptr; // the select's open cursor reads here
    std::unique_ptr<fb::Statement> m_select, m_insert, m_update, m_delete, m_refresh, m_gen, m_genBlock;
    // Guarded updates, one per set of changed columns met, by their text.
    std::vector<std::unique_ptr<fb::Statement>> m_guarded;
    WritePlan m_plan;
    std::unique_ptr<RowStore> m_store;
    std::vector<fb::FieldInfo> m_fields;
    QHash<QString, int> m_fieldIndex;
    int m_keyIndex = -1;
    bool m_cursorEof = true;
    bool m_anyRead = false; // the cursor has delivered a row since it opened
    qint64 m_lastReadKey = 0; // the key of the last row it delivered
    Scope m_scope = Scope::Query;
    bool m_keyOrder = false;
    int m_initialFetch = 200;

    DataState m_state = DataState::Inactive;
    int m_current = -1;
    int m_rowBeforeInsert = -1;
    QVariant m_keyBeforeInsert; // in key order the row is found again by its key
    std::vector<QVariant> m_buffer; // the current row while editing or inserting
    bool m_modified = false;
    QVariant m_oldKey;
    // Rows this dataset put into its buffer itself (inserted, or brought by key) that the
    // open cursor may still deliver; skipped there so that no row shows twice.
    QSet<qint64> m_skipKeys;
    bool m_refuseEdits = false;
    bool m_deleteGuardAll = false;
};
