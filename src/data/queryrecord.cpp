/*
 * Keeps one record in memory and moves it between inactive, browse, edit and insert states,
 * signalling bound editors on the way. m_fields and m_values run in parallel by index, while
 * m_saved holds the copy that cancel puts back. Add fields before append or edit, since that copy
 * has the length the field list had then.
 */
#include "queryrecord.h"

#include <QDate>

QueryRecord::QueryRecord(const QString &name, QObject *parent) : DataRecord(parent)
{
    setObjectName(name);
}

void QueryRecord::addField(const QString &name, fb::FieldType type, int length)
{
    fb::FieldInfo f;
    f.name = name;
    f.type = type;
    f.length = length;
    m_fields.push_back(f);
    m_values.emplace_back();
}

int QueryRecord::fieldIndex(const QString &name) const
{
    for (int i = 0; i < int(m_fields.size()); ++i)
        if (m_fields[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void QueryRecord::setState(DataState s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

void QueryRecord::open()
{
    if (m_state != DataState::Inactive)
        return;
    setState(DataState::Browse);
    emit currentChanged();
}

void QueryRecord::close()
{
    m_hasRecord = false;
    std::fill(m_values.begin(), m_values.end(), QVariant());
    setState(DataState::Inactive);
    emit currentChanged();
}

void QueryRecord::append()
{
    if (m_state == DataState::Inactive)
        open();
    // Cleared before the copy is taken, so cancelling an insert leaves an empty record rather than
    // none.
    std::fill(m_values.begin(), m_values.end(), QVariant());
    m_saved = m_values;
    m_hasRecord = true;
    setState(DataState::Insert);
    emit currentChanged();
}

void QueryRecord::edit()
{
    if (m_state == DataState::Inactive)
        throw fb::Error(QStringLiteral("%1: kapalı").arg(objectName()));
    if (isEditing())
        return;
    // With no record yet, editing becomes an insert; setValue on a freshly opened record relies on
    // this.
    if (!m_hasRecord) {
        append();
        return;
    }
    m_saved = m_values;
    setState(DataState::Edit);
}

void QueryRecord::post()
{
    if (isEditing())
        setState(DataState::Browse);
}

void QueryRecord::cancel()
{
    if (!isEditing())
        return;
    m_values = m_saved;
    setState(DataState::Browse);
    emit currentChanged();
}

QVariant QueryRecord::value(int field) const
{
    if (!m_hasRecord || field < 0 || field >= fieldCount())
        return QVariant();
    return m_values[size_t(field)];
}

void QueryRecord::setValue(int field, const QVariant &v)
{
    if (field < 0 || field >= fieldCount())
        throw fb::Error(QStringLiteral("%1: alan yok").arg(objectName()));
    if (m_state == DataState::Browse)
        edit();
    if (m_state == DataState::Inactive)
        throw fb::Error(QStringLiteral("%1: kapalı").arg(objectName()));
    // An emptied text is stored as null.
    QVariant nv = v;
    if (nv.typeId() == QMetaType::QString && nv.toString().isEmpty())
        nv = QVariant();
    const fb::FieldInfo &f = m_fields[size_t(field)];
    // Cut before the comparison below: with length 10, twelve characters become the first ten, and
    // no signal follows if those ten were already stored.
    if (f.type == fb::FieldType::Text && f.length > 0 && nv.toString().size() > f.length)
        nv = nv.toString().left(f.length);
    // Null flags are compared too, so a null never passes for an equal value. The record is in
    // edit state by now even if nothing changes.
    if (m_values[size_t(field)] == nv && m_values[size_t(field)].isNull() == nv.isNull())
        return;
    m_values[size_t(field)] = nv;
    emit fieldChanged(field);
}
