#include "dataset.h"

#include <QRegularExpression>

#include <exception>
#include <limits>
#include <utility>

#include "rowstore.h"

RowConflict::RowConflict(Kind kind, bool deleting)
    : fb::Error(kind == Kind::Deleted
                    ? (deleting ? QStringLiteral("Kayıt siz silmeden önce başka bir kullanıcı tarafından silinmiş.")
                                : QStringLiteral("Kayıt siz düzenlerken başka bir kullanıcı tarafından silindi; "
                                                 "değişikliğiniz kaydedilmedi."))
                    : (deleting ? QStringLiteral("Kayıt siz silmeden önce başka bir kullanıcı tarafından "
                                                 "değiştirildi; kayıt silinmedi. Kaydın şimdiki hâli "
                                                 "gösteriliyor.")
                                : QStringLiteral("Kayıt siz düzenlerken başka bir kullanıcı tarafından "
                                                 "değiştirildi; değişikliğiniz kaydedilmedi. Kaydın "
                                                 "şimdiki hâli gösteriliyor, değişikliği yeniden "
                                                 "yapabilirsiniz."))),
      m_kind(kind)
{
}

Dataset::Dataset(const QString &name, QObject *parent) : DataRecord(parent)
{
    setObjectName(name);
}

Dataset::~Dataset()
{
    releaseAll();
}

void Dataset::releaseAll()
{
    m_select.reset();
    m_insert.reset();
    m_update.reset();
    m_delete.reset();
    m_refresh.reset();
    m_gen.reset();
    m_genBlock.reset();
    m_guarded.clear();
}

void Dataset::setTransaction(fb::Transaction *t)
{
    m_transaction = t;
    // A commit or rollback closes the cursors opened in the transaction it ends: a select read
    // there (work was pending when it opened) is read to its end first, so that no row is lost.
    connect(t, &fb::Transaction::aboutToEnd, this, [this] {
        if (m_cursorTransaction == m_transaction && canFetchMore())
            fetchMoreRows(std::numeric_limits<int>::max());
        m_cursorTransaction = nullptr;
        reserveKeys(0);
    });
    connect(t->connection(), &fb::Connection::aboutToClose, this, [this] {
        close();
        releaseAll();
    });
}

void Dataset::setSelectSql(const QString &sql, Scope scope)
{
    // A new statement means new rows: the old cursor and buffer go with the old text, and the
    // refresh statement is checked again against the new layout.
    close();
    m_selectSql = sql;
    m_scope = scope;
    m_params.clear();
    m_select.reset();
    m_refresh.reset();
}

void Dataset::reserveKeys(qint64 rows)
{
    m_keysWanted = std::max<qint64>(rows, 0);
    m_nextKey = 0;
    m_lastKey = -1;
}

// The next value of the generator, or of the block reserved from it.
QVariant Dataset::drawKey()
{
    constexpr qint64 kBlock = 1024;
    if (m_keysWanted > 0 && m_nextKey > m_lastKey) {
        const qint64 n = std::min(m_keysWanted, kBlock);
        fb::Statement &gen = statement(
            m_genBlock, QStringLiteral("select gen_id(%1, cast(:N as bigint)) from rdb$database").arg(m_generator),
            "generator");
        gen.setParameter(QStringLiteral("N"), n);
        gen.execute(m_transaction);
        m_lastKey = gen.value(0).toLongLong();
        m_nextKey = m_lastKey - n + 1;
    }
    if (m_keysWanted > 0) {
        --m_keysWanted;
        return QVariant(m_nextKey++);
    }
    m_nextKey = 0;
    m_lastKey = -1;
    // The key is drawn now and spent whether or not the row is ever stored.
    fb::Statement &gen = statement(
        m_gen, QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(m_generator), "generator");
    gen.execute(m_transaction);
    return gen.value(0);
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toUpper(), value);
}

void Dataset::resetStatements()
{
    m_insert.reset();
    m_update.reset();
    m_delete.reset();
    m_refresh.reset();
    m_guarded.clear();
    m_plan = {};
}

// The update statement read as "update T set C = :P, ... where W": from it come the guarded
// writes, which set only the columns that changed and reach the row only while each column
// written (or, for a delete, every column the update names) still holds what was read. Another
// user's committed change is otherwise invisible to a read-committed write and would be undone.
const Dataset::WritePlan &Dataset::writePlan()
{
    if (m_plan.parsed)
        return m_plan;
    m_plan = {};
    m_plan.parsed = true;
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*update\s+(\w+)\s+set\s+(.+?)\s+where\s+(.+?)\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression assignment(QStringLiteral(R"(^\s*(\w+)\s*=\s*:(\w+)\s*$)"));
    const QRegularExpressionMatch m = form.match(m_updateSql);
    if (!m.hasMatch())
        return m_plan;
    for (const QString &part : m.captured(2).split(QLatin1Char(','))) {
        const QRegularExpressionMatch a = assignment.match(part);
        const int field = a.hasMatch() ? fieldIndex(a.captured(2)) : -1;
        if (field < 0 || a.captured(1).toUpper() != fieldName(field)) {
            m_plan.sets.clear();
            return m_plan;
        }
        m_plan.sets.push_back({a.captured(1).toUpper(), field});
    }
    m_plan.table = m.captured(1);
    m_plan.where = m.captured(3);
    m_plan.guarded = true;
    return m_plan;
}

// "C is not distinct from :OLD_C" for each column but the key: null-safe, and the key is
// matched by the statement's own condition.
QString Dataset::guardOf(const std::vector<Assignment> &columns) const
{
    QStringList parts;
    for (const Assignment &a : columns)
        if (a.field != m_keyIndex)
            parts << QStringLiteral("%1 is not distinct from :OLD_%1").arg(a.column);
    return parts.join(QStringLiteral(" and "));
}

fb::Statement &Dataset::guardedStatement(const QString &sql)
{
    for (auto it = m_guarded.begin(); it != m_guarded.end(); ++it) {
        if ((*it)->sql() != sql)
            continue;
        if (!(*it)->isStale())
            return **it;
        m_guarded.erase(it); // prepared on a link that was lost
        break;
    }
    std::unique_ptr<fb::Statement> slot;
    statement(slot, sql, "update");
    m_guarded.push_back(std::move(slot));
    return *m_guarded.back();
}

// A guarded write reached no row: the edit is dropped, the row read again as it is stored now
// (gone from the buffer if it was deleted), and the user told which it was.
void Dataset::conflict(bool deleting)
{
    if (isEditing()) {
        m_buffer.clear();
        m_modified = false;
        setState(DataState::Browse);
        emit rowChanged(m_current);
    }
    bool gone = false;
    if (!m_refreshSql.isEmpty() && m_current >= 0) {
        const int before = rowCount();
        refreshCurrent();
        gone = rowCount() < before;
    }
    throw RowConflict(gone ? RowConflict::Kind::Deleted : RowConflict::Kind::Changed, deleting);
}

fb::Statement &Dataset::statement(std::unique_ptr<fb::Statement> &slot, const QString &sql,
                                  const char *what)
{
    if (slot && slot->isStale())
        slot.reset(); // prepared on a link that was lost
    if (!slot) {
        if (sql.isEmpty())
            throw fb::Error(QStringLiteral("%1: %2 cümlesi tanımlı değil").arg(objectName(), QLatin1String(what)));
        if (!m_transaction)
            throw fb::Error(QStringLiteral("%1: işlem (transaction) atanmamış").arg(objectName()));
        slot = std::make_unique<fb::Statement>(m_transaction->connection(), sql,
                                               fb::Statement::Parameters::Named,
                                               m_transaction->forReading());
    }
    return *slot;
}

// The refresh statement's rows go into the same store as the select's: they must have the
// same fields, read the same way.
fb::Statement &Dataset::refreshStatement()
{
    if (m_refresh)
        return *m_refresh;
    fb::Statement &ref = statement(m_refresh, m_refreshSql, "refresh");
    const std::vector<fb::FieldInfo> &want = m_select->fields();
    const std::vector<fb::FieldInfo> &got = ref.fields();
    QString mismatch;
    if (got.size() != want.size())
        mismatch = QStringLiteral("%1 alan yerine %2").arg(want.size()).arg(got.size());
    for (size_t i = 0; mismatch.isEmpty() && i < want.size(); ++i) {
        if (got[i].name != want[i].name || ref.rawType(int(i)) != m_select->rawType(int(i))
            || got[i].scale != want[i].scale)
            mismatch = QStringLiteral("%1. alan %2 yerine %3").arg(i + 1).arg(want[i].name, got[i].name);
    }
    if (!mismatch.isEmpty()) {
        m_refresh.reset();
        throw fb::Error(QStringLiteral("%1: yenileme cümlesinin alanları seçim cümlesininkilerle "
                                       "aynı değil (%2)")
                            .arg(objectName(), mismatch));
    }
    return ref;
}

void Dataset::requireOpen() const
{
    if (m_state == DataState::Inactive)
        throw fb::Error(QStringLiteral("%1: veri kümesi kapalı").arg(objectName()));
}

void Dataset::setState(DataState s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

// ---------------------------------------------------------------------------------------------

void Dataset::open()
{
    if (isOpen())
        return;
    if (!m_transaction)
        throw fb::Error(QStringLiteral("%1: işlem (transaction) atanmamış").arg(objectName()));
    emit aboutToReset();
    try {
        openCursor();
        fetchRows(m_initialFetch, m_store->rows);
    } catch (...) {
        m_store.reset();
        m_current = -1;
        emit reset();
        throw;
    }
    m_current = m_store->rows.empty() ? -1 : 0;
    setState(DataState::Browse);
    emit reset();
    emit currentChanged();
}

void Dataset::openCursor()
{
    // The old cursor is gone from here on: should preparing or opening the new one fail (a lost
    // link), nothing is left to fetch, and fetching on must not wait for rows that never come.
    m_cursorEof = true;
    fb::Statement &sel = statement(m_select, m_selectSql, "select");
    for (const QString &n : sel.parameterNames())
        sel.setParameter(n, m_params.value(n));
    // Rows pending in the dataset's own transaction are seen only there; with nothing pending
    // the list reads in the connection's reader and keeps no read-write transaction alive.
    fb::Transaction *reading = m_transaction->forReading();
    sel.openCursor(reading);
    m_cursorTransaction = reading;
    m_cursorEof = false;
    if (m_fields.empty() || !m_store) {
        m_fields = sel.fields();
        m_fieldIndex.clear();
        for (int i = 0; i < int(m_fields.size()); ++i)
            if (!m_fieldIndex.contains(m_fields[size_t(i)].name))
                m_fieldIndex.insert(m_fields[size_t(i)].name, i);
        m_keyIndex = m_fieldIndex.value(m_keyField, -1);
        m_plan = {};
    }
    m_store = std::make_unique<RowStore>(RowStore::layoutFor(sel));
    m_skipKeys.clear();
    m_anyRead = false;
}

// Fetches up to max rows into out, or as many as come before `until`; rows this dataset
// already holds are skipped.
int Dataset::fetchRows(int max, std::vector<quint64> &out, QDeadlineTimer until)
{
    if (m_cursorEof)
        return 0;
    if (!m_select || m_select->isStale()) {
        // The cursor went with a lost link (the user was told then); a re-read fetches anew.
        m_cursorEof = true;
        return 0;
    }
    int n = 0;
    bool read = false;
    quint64 ref = 0;
    while (n < max) {
        if (n > 0 && until.hasExpired())
            break;
        if (!m_select->fetch()) {
            m_cursorEof = true;
            m_skipKeys.clear();
            break;
        }
        ref = m_store->encode(*m_select);
        read = true;
        if (!m_skipKeys.isEmpty() && m_keyIndex >= 0 && m_skipKeys.remove(m_store->integerAt(ref, m_keyIndex)))
            continue; // its bytes stay in the chunk unused; this happens once per own insert
        out.push_back(ref);
        ++n;
    }
    if (read && m_keyIndex >= 0) {
        m_anyRead = true;
        m_lastReadKey = m_store->integerAt(ref, m_keyIndex);
    }
    return n;
}

void Dataset::close()
{
    if (m_state == DataState::Inactive)
        return;
    emit aboutToReset();
    if (m_select)
        m_select->closeCursor();
    m_store.reset();
    m_buffer.clear();
    m_current = -1;
    m_cursorEof = true;
    m_skipKeys.clear();
    setState(DataState::Inactive);
    emit reset();
    emit currentChanged();
}

int Dataset::rowCount() const
{
    return m_store ? int(m_store->rows.size()) : 0;
}

bool Dataset::canFetchMore() const
{
    return isOpen() && !m_cursorEof;
}

void Dataset::fetchMore(int rows, QDeadlineTimer until)
{
    fetchMoreRows(rows, until);
}

bool Dataset::isBeyondRowsRead(int row) const
{
    if (!m_keyOrder || m_keyIndex < 0 || !canFetchMore() || row < 0 || row >= rowCount())
        return false;
    return !m_anyRead || keyOfRow(row) > m_lastReadKey;
}

// Fetches up to `rows` more rows; returns the first place where rows went in, -1 when none came.
int Dataset::fetchMoreRows(int rows, QDeadlineTimer until)
{
    if (!canFetchMore())
        return -1;
    std::vector<quint64> fetched;
    fetched.reserve(size_t(std::min(rows, 65536)));
    std::exception_ptr failure;
    try {
        fetchRows(rows, fetched, until);
    } catch (...) {
        // A cursor that failed gives nothing more: the rows read so far stay, and fetching
        // ends here so that views asking again do not meet the error again and again.
        m_select->closeCursor();
        m_cursorEof = true;
        m_skipKeys.clear();
        failure = std::current_exception();
    }
    int first = -1;
    if (fetched.empty()) {
    } else if (!m_keyOrder || m_keyIndex < 0) {
        first = rowCount();
        insertRows(rowCount(), fetched.data(), int(fetched.size()));
    } else {
        // Rows brought by key or inserted beyond the cursor keep their places; the fetched
        // rows go in between, each run of them where its keys belong.
        size_t i = 0;
        while (i < fetched.size()) {
            const int place = keyPlace(m_store->integerAt(fetched[i], m_keyIndex));
            size_t j = i + 1;
            if (place < rowCount()) {
                const qint64 limit = keyOfRow(place);
                while (j < fetched.size() && m_store->integerAt(fetched[j], m_keyIndex) < limit)
                    ++j;
            } else {
                j = fetched.size();
            }
            insertRows(place, fetched.data() + i, int(j - i));
            if (first < 0)
                first = place;
            i = j;
        }
    }
    if (!fetched.empty() && m_current < 0) {
        m_current = 0;
        emit currentChanged();
    }
    if (failure)
        std::rethrow_exception(failure);
    return first;
}

// Puts rows into the buffer at `row`; the current row stays the same row.
void Dataset::insertRows(int row, const quint64 *refs, int count)
{
    emit rowsAboutToBeInserted(row, row + count - 1);
    m_store->rows.insert(m_store->rows.begin() + row, refs, refs + count);
    if (m_current >= row)
        m_current += count;
    if (m_rowBeforeInsert >= row && !m_keyOrder)
        m_rowBeforeInsert += count;
    emit rowsInserted(row, row + count - 1);
}

// Where a row with this key goes in a buffer kept in key order: after every row with a
// lower or equal key.
int Dataset::keyPlace(qint64 key) const
{
    int lo = 0, hi = rowCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (keyOfRow(mid) <= key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void Dataset::fetchAll()
{
    while (canFetchMore())
        fetchMore(50000);
}

// ---------------------------------------------------------------------------------------------
// Fields and values

int Dataset::fieldCount() const
{
    return int(m_fields.size());
}

QString Dataset::fieldName(int field) const
{
    return m_fields.at(size_t(field)).name;
}

fb::FieldType Dataset::fieldType(int field) const
{
    return m_fields.at(size_t(field)).type;
}

int Dataset::fieldLength(int field) const
{
    const fb::FieldInfo &f = m_fields.at(size_t(field));
    return f.type == fb::FieldType::Text ? f.length : 0;
}

int Dataset::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toUpper(), -1);
}

QVariant Dataset::valueAt(int row, int field) const
{
    if (!m_store || row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return QVariant();
    if (row == m_current && isEditing())
        return m_buffer[size_t(field)];
    return m_store->decode(m_store->rows[size_t(row)], field);
}

QVariant Dataset::value(int field) const
{
    return valueAt(m_current, field);
}

qint64 Dataset::keyOfRow(int row) const
{
    return m_store->integerAt(m_store->rows[size_t(row)], m_keyIndex);
}

QVariant Dataset::storedValue(int field) const
{
    if (!m_store || m_current < 0 || field < 0 || field >= fieldCount())
        return QVariant();
    return m_store->decode(m_store->rows[size_t(m_current)], field);
}

QVariant Dataset::key() const
{
    if (m_keyIndex < 0 || m_current < 0)
        return QVariant();
    return value(m_keyIndex);
}

void Dataset::setValue(int field, const QVariant &v)
{
    requireOpen();
    if (field < 0 || field >= fieldCount())
        throw fb::Error(QStringLiteral("%1: alan yok (%2)").arg(objectName()).arg(field));
    if (m_state == DataState::Browse)
        edit();
    QVariant &slot = m_buffer[size_t(field)];
    // An empty text from an editor is an empty value, stored as null like every other.
    QVariant nv = (v.typeId() == QMetaType::QString && v.toString().isEmpty()) ? QVariant() : v;
    if (slot == nv && slot.isNull() == nv.isNull())
        return;
    slot = nv;
    m_modified = true;
    emit fieldChanged(field);
    emit rowChanged(m_current);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void Dataset::setCurrentInternal(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged();
}

void Dataset::setCurrentRow(int row)
{
    requireOpen();
    if (row == m_current || row < 0 || row >= rowCount())
        return;
    if (isEditing())
        post();
    setCurrentInternal(row);
}

void Dataset::first()
{
    if (rowCount() > 0)
        setCurrentRow(0);
}

void Dataset::last()
{
    requireOpen();
    fetchAll();
    if (rowCount() > 0)
        setCurrentRow(rowCount() - 1);
}

void Dataset::next()
{
    if (m_current + 1 >= rowCount())
        fetchMore(m_initialFetch);
    if (m_current + 1 < rowCount())
        setCurrentRow(m_current + 1);
}

// ---------------------------------------------------------------------------------------------
// Editing

void Dataset::insert()
{
    requireOpen();
    if (isEditing())
        post();
    std::vector<QVariant> values(static_cast<size_t>(fieldCount()));
    if (!m_generator.isEmpty() && m_keyIndex >= 0)
        values[size_t(m_keyIndex)] = drawKey();
    int row = rowCount() == 0 ? 0 : m_current + 1;
    if (m_keyOrder && m_keyIndex >= 0 && !values[size_t(m_keyIndex)].isNull())
        row = keyPlace(values[size_t(m_keyIndex)].toLongLong());
    m_rowBeforeInsert = m_current;
    m_keyBeforeInsert = m_keyOrder && m_current >= 0 && m_keyIndex >= 0 ? QVariant(keyOfRow(m_current)) : QVariant();
    emit rowsAboutToBeInserted(row, row);
    m_store->rows.insert(m_store->rows.begin() + row, m_store->encode(values));
    emit rowsInserted(row, row);
    m_buffer = std::move(values);
    m_modified = false;
    m_oldKey = QVariant();
    m_current = row;
    setState(DataState::Insert);
    emit currentChanged();
}

void Dataset::edit()
{
    requireOpen();
    if (isEditing())
        return;
    if (m_current < 0)
        throw fb::Error(QStringLiteral("%1: düzenlenecek kayıt yok").arg(objectName()));
    if (m_refuseEdits)
        throw fb::Error(QStringLiteral("Bu kayıt yalnızca incelenebilir; değişiklik yapılamaz"));
    if (m_updateSql.isEmpty())
        throw fb::Error(QStringLiteral("%1: veri kümesi salt okunur").arg(objectName()));
    m_buffer.assign(size_t(fieldCount()), QVariant());
    for (int i = 0; i < fieldCount(); ++i)
        m_buffer[size_t(i)] = m_store->decode(m_store->rows[size_t(m_current)], i);
    m_oldKey = m_keyIndex >= 0 ? m_buffer[size_t(m_keyIndex)] : QVariant();
    m_modified = false;
    setState(DataState::Edit);
}

QVariant Dataset::paramValue(const QString &name) const
{
    // Runs per parameter of every row posted: the plain column comes first, without building
    // strings.
    const int i = fieldIndex(name);
    const bool old = name.startsWith(QLatin1String("OLD_"));
    if (old && (name == QLatin1String("OLD_ID") || QStringView(name).mid(4) == m_keyField))
        return m_oldKey.isNull() && m_keyIndex >= 0 ? m_buffer[size_t(m_keyIndex)] : m_oldKey;
    // A guard's value: the column as it was read.
    if (old && i < 0)
        return storedValue(checkedIndex(name.mid(4)));
    if (i < 0)
        throw fb::Error(QStringLiteral("%1: parametre için alan yok: %2").arg(objectName(), name));
    return m_buffer[size_t(i)];
}

void Dataset::post()
{
    requireOpen();
    if (!isEditing())
        return;
    const QVariant newKey = m_keyIndex >= 0 ? m_buffer[size_t(m_keyIndex)] : QVariant();
    if (m_state == DataState::Insert) {
        fb::Statement &ins = statement(m_insert, m_insertSql, "insert");
        ins.setParameters([this](const QString &n) { return paramValue(n); });
        emit aboutToWriteRow(QVariant(), newKey);
        ins.execute(m_transaction);
        emit rowWritten(QVariant(), newKey);
        // A cursor still open may deliver this row later; it is already here.
        if (!m_cursorEof && m_keyIndex >= 0 && !m_buffer[size_t(m_keyIndex)].isNull())
            m_skipKeys.insert(m_buffer[size_t(m_keyIndex)].toLongLong());
    } else if (m_modified) {
        const QVariant oldKey = m_oldKey.isNull() ? newKey : m_oldKey;
        const WritePlan &plan = writePlan();
        if (!plan.guarded) {
            fb::Statement &upd = statement(m_update, m_updateSql, "update");
            upd.setParameters([this](const QString &n) { return paramValue(n); });
            emit aboutToWriteRow(oldKey, newKey);
            if (upd.execute(m_transaction) == 0)
                throw fb::Error(QStringLiteral("Kayıt güncellenemedi: kayıt başka bir kullanıcı "
                                               "tarafından silinmiş olabilir"));
            emit rowWritten(oldKey, newKey);
        } else {
            // Compared as the columns store them: a value typed differently but stored the
            // same is no change.
            const quint64 typed = m_store->encode(m_buffer);
            const quint64 read = m_store->rows[size_t(m_current)];
            std::vector<Assignment> changed;
            QStringList sets;
            for (const Assignment &a : plan.sets) {
                const QVariant now = m_store->decode(typed, a.field), was = m_store->decode(read, a.field);
                if (now.isNull() == was.isNull() && (now.isNull() || now == was))
                    continue;
                changed.push_back(a);
                sets << QStringLiteral("%1 = :%1").arg(a.column);
            }
            if (!changed.empty()) {
                QString sql = QStringLiteral("update %1 set %2 where (%3)")
                                  .arg(plan.table, sets.join(QStringLiteral(", ")), plan.where);
                const QString guard = guardOf(changed);
                if (!guard.isEmpty())
                    sql += QStringLiteral(" and ") + guard;
                fb::Statement &upd = guardedStatement(sql);
                upd.setParameters([this](const QString &n) { return paramValue(n); });
                emit aboutToWriteRow(oldKey, newKey);
                if (upd.execute(m_transaction) == 0)
                    conflict(false);
                emit rowWritten(oldKey, newKey);
            }
        }
    }
    m_store->rows[size_t(m_current)] = m_store->encode(m_buffer);
    m_buffer.clear();
    m_modified = false;
    setState(DataState::Browse);
    emit rowChanged(m_current);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (m_state == DataState::Insert) {
        const int row = m_current;
        m_buffer.clear();
        setState(DataState::Browse);
        dropRow(row);
        // Back to the row that was current before the insert (in key order found by its key:
        // rows fetched meanwhile may have gone in before it).
        int back = m_rowBeforeInsert;
        if (!m_keyBeforeInsert.isNull()) {
            const int p = keyPlace(m_keyBeforeInsert.toLongLong()) - 1;
            if (p >= 0 && keyOfRow(p) == m_keyBeforeInsert.toLongLong())
                back = p;
        }
        m_current = std::clamp(back, rowCount() > 0 ? 0 : -1, rowCount() - 1);
        emit currentChanged();
        return;
    }
    m_buffer.clear();
    m_modified = false;
    setState(DataState::Browse);
    emit rowChanged(m_current);
    emit currentChanged();
}

void Dataset::remove()
{
    requireOpen();
    if (m_state == DataState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataState::Edit)
        cancel();
    if (m_current < 0)
        throw fb::Error(QStringLiteral("%1: silinecek kayıt yok").arg(objectName()));
    // Only a row still as it was read is deleted: guarded by every column the update writes (or
    // that a list without one reads).
    static const QRegularExpression deleteForm(
        QStringLiteral(R"(^(\s*delete\s+from\s+\w+\s+where\s+)(.+?)\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString guard;
    const QRegularExpressionMatch d = deleteForm.match(m_deleteSql);
    if (d.hasMatch() && !m_updateSql.isEmpty() && writePlan().guarded) {
        guard = guardOf(m_plan.sets);
    } else if (d.hasMatch() && m_updateSql.isEmpty() && m_deleteGuardAll) {
        std::vector<Assignment> all;
        for (int f = 0; f < fieldCount(); ++f)
            all.push_back({fieldName(f), f});
        guard = guardOf(all);
    }
    fb::Statement &del = guard.isEmpty()
                             ? statement(m_delete, m_deleteSql, "delete")
                             : guardedStatement(QStringLiteral("%1(%2) and %3")
                                                    .arg(d.captured(1), d.captured(2), guard));
    m_oldKey = m_keyIndex >= 0 ? value(m_keyIndex) : QVariant();
    del.setParameters([this](const QString &n) {
        if (n == QLatin1String("OLD_ID") || n == QLatin1String("OLD_") + m_keyField)
            return m_oldKey;
        if (n.startsWith(QLatin1String("OLD_")) && fieldIndex(n) < 0)
            return value(checkedIndex(n.mid(4)));
        return value(checkedIndex(n));
    });
    const QVariant oldKey = m_oldKey;
    emit aboutToWriteRow(oldKey, QVariant());
    if (del.execute(m_transaction) == 0) {
        if (!guard.isEmpty())
            conflict(true);
        throw fb::Error(QStringLiteral("Kayıt silinemedi: kayıt başka bir kullanıcı tarafından "
                                       "silinmiş olabilir"));
    }
    emit rowWritten(oldKey, QVariant());
    dropCurrentRow();
}

void Dataset::refreshCurrent()
{
    requireOpen();
    if (isEditing())
        post();
    if (m_current < 0 || m_keyIndex < 0)
        return;
    fb::Statement &ref = refreshStatement();
    const QVariant k = value(m_keyIndex);
    for (const QString &n : ref.parameterNames())
        ref.setParameter(n, k);
    ref.openCursor(m_transaction->forReading());
    if (ref.fetch()) {
        m_store->rows[size_t(m_current)] = m_store->encode(ref);
        ref.closeCursor();
        emit rowChanged(m_current);
        emit currentChanged();
        return;
    }
    // The row is gone from the database: it goes from the buffer too.
    dropCurrentRow();
}

// The current row leaves the buffer; the row after it, or the last, becomes current.
void Dataset::dropCurrentRow()
{
    const int row = m_current;
    dropRow(row);
    m_current = std::min(row, rowCount() - 1);
    emit currentChanged();
}

// Takes a row out of the buffer, telling the models before and after.
void Dataset::dropRow(int row)
{
    emit rowAboutToBeRemoved(row);
    m_store->rows.erase(m_store->rows.begin() + row);
    emit rowRemoved(row);
}

// Looks for the row with this key: first among fetched rows; then, for a select of the whole
// table in no order, brings that one row by key with the refresh statement (its place in an
// unordered result is free, and the open cursor skips it later); otherwise fetches on until it
// appears.
bool Dataset::findKey(const QVariant &key)
{
    if (key.isNull() || m_keyIndex < 0)
        return false;
    if (isEditing())
        post();
    const qint64 k = key.toLongLong();
    if (m_keyOrder) {
        const int p = keyPlace(k) - 1;
        if (p >= 0 && keyOfRow(p) == k) {
            setCurrentInternal(p);
            return true;
        }
    } else {
        for (int r = 0; r < rowCount(); ++r) {
            if (keyOfRow(r) == k) {
                setCurrentInternal(r);
                return true;
            }
        }
    }
    if (m_cursorEof)
        return false;
    // Only where the select takes every row, in no particular order or in key order, may a row
    // be brought by key.
    if (m_scope == Scope::WholeTable && !m_refreshSql.isEmpty()) {
        fb::Statement &ref = refreshStatement();
        for (const QString &n : ref.parameterNames())
            ref.setParameter(n, key);
        ref.openCursor(m_transaction->forReading());
        if (!ref.fetch())
            return false;
        const quint64 enc = m_store->encode(ref);
        ref.closeCursor();
        const int row = m_keyOrder ? keyPlace(k) : rowCount();
        insertRows(row, &enc, 1);
        m_skipKeys.insert(k);
        setCurrentInternal(row);
        return true;
    }
    while (canFetchMore()) {
        const int from = rowCount();
        fetchMore(10000);
        for (int r = from; r < rowCount(); ++r) {
            if (keyOfRow(r) == k) {
                setCurrentInternal(r);
                return true;
            }
        }
    }
    return false;
}

void Dataset::fullReread()
{
    requireOpen();
    if (isEditing())
        cancel();
    const QVariant k = key();
    const int oldRow = m_current;
    emit aboutToReset();
    if (m_select)
        m_select->closeCursor();
    try {
        openCursor();
        fetchRows(m_initialFetch, m_store->rows);
    } catch (...) {
        m_store->rows.clear();
        m_current = -1;
        emit reset();
        emit currentChanged();
        throw;
    }
    m_current = -1;
    emit reset();
    if (!findKey(k))
        m_current = rowCount() == 0 ? -1 : std::clamp(oldRow, 0, rowCount() - 1);
    emit currentChanged();
}

bool Dataset::locate(const QString &field, const QVariant &value)
{
    requireOpen();
    const int f = checkedIndex(field);
    if (f == m_keyIndex)
        return findKey(value);
    auto matches = [&](int r) {
        const QVariant v = valueAt(r, f);
        if (v.isNull() || value.isNull())
            return v.isNull() && value.isNull();
        if (v.typeId() == QMetaType::QString || value.typeId() == QMetaType::QString)
            return v.toString() == value.toString(); // exact: case and blanks count
        return v == value;
    };
    for (int r = 0;; ++r) {
        if (r >= rowCount()) {
            if (!canFetchMore())
                return false;
            // In key order fetched rows may go in before rows already looked at.
            const int first = fetchMoreRows(10000);
            if (first >= 0 && first < r)
                r = first;
            if (r >= rowCount())
                return false;
        }
        if (matches(r)) {
            setCurrentRow(r);
            return true;
        }
    }
}

qint64 Dataset::memoryBytes() const
{
    if (!m_store)
        return 0;
    return m_store->bytes() + qint64(m_store->rows.capacity() * sizeof(quint64));
}
