/*
 * Keeps an editor widget and one field of a record in step through the editor's Qt user property.
 * Record signals lead to load, the editor's change signal to store, and m_loading stops either
 * from setting off the other.
 */
#include "fieldlink.h"

#include "datasetmodel.h"

FieldLink::FieldLink(DataRecord *record, const QString &field, QObject *editor)
    : QObject(editor), m_record(record), m_field(field), m_editor(editor)
{
    setObjectName(QStringLiteral("link_") + field);
    m_property = editor->metaObject()->userProperty();
    if (m_property.hasNotifySignal()) {
        // The notify signal is known only at run time, so the slot is looked up by its text;
        // renaming editorChanged must change this string too.
        const int slot = metaObject()->indexOfSlot("editorChanged()");
        QMetaObject::connect(editor, m_property.notifySignalIndex(), this, slot);
    }
    connect(record, &DataRecord::currentChanged, this, &FieldLink::load);
    connect(record, &DataRecord::stateChanged, this, &FieldLink::load);
    connect(record, &DataRecord::fieldChanged, this, [this](int f) {
        if (m_record && f == m_record->fieldIndex(m_field))
            load();
    });
    if (auto *ds = qobject_cast<Dataset *>(record)) {
        connect(ds, &Dataset::rowChanged, this, [this, ds](int row) {
            if (row == ds->currentRow())
                load();
        });
    }
    load();
}

FieldLink *FieldLink::of(QObject *editor)
{
    return editor->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly);
}

void FieldLink::load()
{
    if (!m_record || m_loading)
        return;
    const int f = m_record->fieldIndex(m_field);
    const QVariant v = f >= 0 ? m_record->value(f) : QVariant();
    m_loading = true;
    m_property.write(m_editor, v);
    m_loading = false;
}

bool FieldLink::store()
{
    if (!m_record || m_loading)
        return true;
    try {
        const QVariant v = m_property.read(m_editor);
        const int f = m_record->checkedIndex(m_field);
        const QVariant cur = m_record->value(f);
        if (cur == v && cur.isNull() == v.isNull())
            return true;
        // An empty editor over a NULL field is no change, so NULL isn't replaced by empty text.
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty() && cur.isNull())
            return true;
        const QVariant stored = m_convert && !v.isNull() ? m_convert(v) : v;
        m_loading = true;
        m_record->setValue(f, stored);
        m_loading = false;
        // Signals from setValue were ignored while m_loading was set, so the converted value has
        // to be shown explicitly.
        if (m_convert)
            load();
        return true;
    } catch (const std::exception &e) {
        // Cleared first, or load would return without putting the record's value back in the
        // editor.
        m_loading = false;
        load();
        DatasetModel::reportError(fb::messageOf(e));
        return false;
    }
}

void FieldLink::editorChanged()
{
    store();
}
