#include "datasetmodel.h"

namespace {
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

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    m_columns = dataset->fieldCount();
    connect(dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataset, &Dataset::reset, this, [this] {
        m_columns = m_dataset->fieldCount();
        endResetModel();
    });
    connect(dataset, &Dataset::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(dataset, &Dataset::rowsInserted, this, [this] { endInsertRows(); });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, std::max(0, m_columns - 1)));
    });
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset || (role != Qt::EditRole && role != Qt::DisplayRole))
        return QVariant();
    return m_dataset->valueAt(index.row(), index.column());
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_dataset)
        return false;
    try {
        m_dataset->setCurrentRow(index.row());
        if (m_dataset->currentRow() != index.row())
            return false;
        m_dataset->setValue(index.column(), value);
        return true;
    } catch (const std::exception &e) {
        reportError(QStringLiteral("Değiştirilmiş veriyi kaydederken bir hata oluştu.\n")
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
    if (o == Qt::Horizontal && role == Qt::DisplayRole && m_dataset && section < m_columns)
        return m_dataset->fieldName(section);
    return QAbstractTableModel::headerData(section, o, role);
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataset && m_dataset->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_dataset)
        return;
    try {
        // A few milliseconds' worth: views fetch on from the event loop, between input events.
        m_dataset->fetchMore(2000);
    } catch (const std::exception &e) {
        reportError(fb::messageOf(e));
    }
}
