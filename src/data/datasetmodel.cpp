/*
 * Presents a Dataset's buffered rows as a Qt table model without copying any of them. The
 * dataset's signals drive the begin and end calls of the model, so views follow changes made
 * anywhere. m_fieldOf alone maps columns to dataset fields; mapFields() rebuilds it, and data(),
 * setData() and headerData() read through it. Exceptions from edits and fetches that a view starts
 * are caught here, and their text goes to reportErrorLater(), which waits for the event loop.
 */
#include "datasetmodel.h"

#include <QCoreApplication>

namespace {
// How long one fetch of more rows may take before it returns what it has.
constexpr qint64 kFetchMs = 5;

// Built on first use, so a handler can be set however early; while none is set, reported errors
// are dropped.
std::function<void(const QString &)> &errorHandler()
{
    static std::function<void(const QString &)> h;
    return h;
}
} // namespace

void DatasetModel::setErrorHandler(std::function<void(const QString &)> handler)
{
    errorHandler() = std::move(handler);
}

void DatasetModel::reportError(const QString &message)
{
    if (errorHandler())
        errorHandler()(message);
}

void DatasetModel::reportErrorLater(const QString &message)
{
    // Without an application object there is no event loop to wait for, so the message is given at
    // once.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        reportError(message);
        return;
    }
    // The lambda carries its own copy of the text, because the caller's string may be gone when it
    // runs.
    QMetaObject::invokeMethod(app, [message] { reportError(message); }, Qt::QueuedConnection);
}

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    mapFields();
    connect(dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    // The map is redone before endResetModel(), since views ask for the new columns as soon as
    // that is called.
    connect(dataset, &Dataset::reset, this, [this] {
        mapFields();
        endResetModel();
    });
    connect(dataset, &Dataset::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(dataset, &Dataset::rowsInserted, this, [this] { endInsertRows(); });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // With no fields, columnCount() - 1 would be -1 and give an invalid index.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // The rows go with the dataset.
    connect(dataset, &QObject::destroyed, this, [this] {
        beginResetModel();
        // m_dataset already reads as null here, so rowCount() gives 0. Chosen fields keep their
        // columns, each mapped to -1; without chosen fields no column is left.
        m_fieldOf.assign(m_fieldNames.size(), -1);
        endResetModel();
    });
}

void DatasetModel::setFields(const QStringList &names)
{
    beginResetModel();
    m_fieldNames = names;
    mapFields();
    endResetModel();
}

// A dataset knows its fields once first opened; chosen fields keep their columns meanwhile.
void DatasetModel::mapFields()
{
    m_fieldOf.clear();
    if (m_fieldNames.isEmpty()) {
        for (int f = 0; m_dataset && f < m_dataset->fieldCount(); ++f)
            m_fieldOf.push_back(f);
        return;
    }
    for (const QString &name : std::as_const(m_fieldNames))
        m_fieldOf.push_back(m_dataset ? m_dataset->fieldIndex(name) : -1);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fieldOf.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset || (role != Qt::EditRole && role != Qt::DisplayRole))
        return QVariant();
    return m_dataset->valueAt(index.row(), fieldOf(index.column()));
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_dataset || fieldOf(index.column()) < 0)
        return false;
    try {
        // Leaving a row under edit posts it first, so this line can throw an error that belongs to
        // the other row.
        m_dataset->setCurrentRow(index.row());
        // If the move ended elsewhere, setValue() would write into the wrong row.
        if (m_dataset->currentRow() != index.row())
            return false;
        m_dataset->setValue(fieldOf(index.column()), value);
        return true;
    } catch (const std::exception &e) {
        reportErrorLater(QStringLiteral("Değiştirilmiş veriyi kaydederken bir hata oluştu.\n")
                         + fb::messageOf(e));
        return false;
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_dataset && !m_dataset->isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && m_dataset && section >= 0
        && section < columnCount() && fieldOf(section) >= 0)
        return m_dataset->fieldName(fieldOf(section));
    return QAbstractTableModel::headerData(section, o, role);
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataset && m_dataset->canFetchMore();
}

bool DatasetModel::currentBeyondRowsRead() const
{
    return m_dataset && m_dataset->isBeyondRowsRead(m_dataset->currentRow());
}

int DatasetModel::rowsBeyondRead() const
{
    int n = 0;
    // Counts up from the bottom and stops at the first row that was read in turn. Without a
    // dataset rowCount() is 0, so the pointer is not used.
    for (int r = rowCount() - 1; r >= 0 && m_dataset->isBeyondRowsRead(r); --r)
        ++n;
    return n;
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_dataset)
        return;
    try {
        // A few milliseconds' worth, by the clock: views and the grid's background completion
        // fetch on from the event loop, between input events, and a fixed count of rows takes
        // far longer on a busy machine than on an idle one.
        m_dataset->fetchMore(2000, QDeadlineTimer(kFetchMs));
    } catch (const std::exception &e) {
        reportErrorLater(fb::messageOf(e));
    }
}
