#pragma once
// What an editor bound to a field needs of its source: the current record's values by field,
// a state, and signals when the current record or one of its fields changes. Datasets and the
// one-record query record both offer it.

#include <QObject>
#include <QString>
#include <QVariant>

#include "fb.h"

enum class DataState { Inactive, Browse, Edit, Insert };

class DataRecord : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual DataState state() const = 0;
    bool isActive() const { return state() != DataState::Inactive; }
    bool isEditing() const { return state() == DataState::Edit || state() == DataState::Insert; }

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual fb::FieldType fieldType(int field) const = 0;
    // Case-insensitive, -1 when there is no such field.
    virtual int fieldIndex(const QString &name) const = 0;
    // The current record; null when there is none.
    virtual QVariant value(int field) const = 0;
    // Puts the record into edit state when it is browsing; throws fb::Error when refused.
    virtual void setValue(int field, const QVariant &v) = 0;
    virtual bool hasCurrent() const = 0;

    QVariant value(const QString &name) const { return value(checkedIndex(name)); }
    void setValue(const QString &name, const QVariant &v) { setValue(checkedIndex(name), v); }
    int checkedIndex(const QString &name) const
    {
        const int i = fieldIndex(name);
        if (i < 0)
            throw fb::Error(QStringLiteral("Alan bulunamadı: %1").arg(name));
        return i;
    }

signals:
    // The current record is another one, or was re-read, or the source opened or closed.
    void currentChanged();
    // One field of the current record changed.
    void fieldChanged(int field);
    void stateChanged();
};

// A data source only names which record a grid or an editor shows; it exists so that the
// windows' bindings carry the same names as everywhere else.
class DataSource : public QObject
{
    Q_OBJECT
public:
    DataSource(const QString &name, DataRecord *record, QObject *parent)
        : QObject(parent), m_record(record)
    {
        setObjectName(name);
    }
    DataRecord *record() const { return m_record; }

private:
    DataRecord *m_record;
};
