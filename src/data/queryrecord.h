#pragma once
// A one-record in-memory table holding a window's inputs (dates, a search text, a year).
// It is never stored; it offers the same field interface as a dataset so that editors bind
// to it alike.

#include <QVariant>
#include <vector>

#include "record.h"

class QueryRecord : public DataRecord
{
    Q_OBJECT
public:
    explicit QueryRecord(const QString &name, QObject *parent = nullptr);

    void addField(const QString &name, fb::FieldType type, int length = 0);

    void open();
    void close();
    // Adds the single record (insert state).
    void append();
    void edit();
    void post();
    void cancel();

    DataState state() const override { return m_state; }
    int fieldCount() const override { return int(m_fields.size()); }
    QString fieldName(int field) const override { return m_fields.at(size_t(field)).name; }
    fb::FieldType fieldType(int field) const override { return m_fields.at(size_t(field)).type; }
    int fieldIndex(const QString &name) const override;
    QVariant value(int field) const override;
    void setValue(int field, const QVariant &v) override;
    bool hasCurrent() const override { return m_hasRecord; }
    using DataRecord::setValue;
    using DataRecord::value;

private:
    void setState(DataState s);
    std::vector<fb::FieldInfo> m_fields;
    std::vector<QVariant> m_values, m_saved;
    bool m_hasRecord = false;
    DataState m_state = DataState::Inactive;
};
