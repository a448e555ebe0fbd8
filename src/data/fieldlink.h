#pragma once
// Binds one editor to one field of a record's current row: the editor shows the field after
// every move, refresh or re-read; a change in the editor goes into the record (putting it into
// edit state). The editor is any QObject with a USER property that has a notify signal.

#include <QMetaProperty>
#include <QObject>
#include <QPointer>

#include <functional>

#include "record.h"

class FieldLink : public QObject
{
    Q_OBJECT
public:
    // Owned by the editor.
    FieldLink(DataRecord *record, const QString &field, QObject *editor);

    DataRecord *record() const { return m_record; }
    QString field() const { return m_field; }
    // Shows the record's value in the editor.
    void load();
    // Sends the editor's value to the record now; false when the record refused it.
    bool store();
    // A value the user changed goes into the record converted (a typed password as its hash);
    // the editor then shows what was stored.
    void setStoreConversion(std::function<QVariant(const QVariant &)> convert) { m_convert = std::move(convert); }

    static FieldLink *of(QObject *editor);

private slots:
    void editorChanged();

private:
    QPointer<DataRecord> m_record;
    QString m_field;
    QObject *m_editor;
    QMetaProperty m_property;
    std::function<QVariant(const QVariant &)> m_convert;
    bool m_loading = false;
};
