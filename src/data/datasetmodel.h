#pragma once
// Shows a dataset in a grid or a list: one row per buffered row, one column per field (or per
// chosen field). Raw values come through Qt::EditRole; the grid formats them itself.

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

#include "dataset.h"

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const { return m_dataset; }
    // Only these fields, in this order (a lookup list shows one); every field when empty.
    void setFields(const QStringList &names);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // The current row went in beyond the rows read (a new row in key order): rows fetched now
    // would go in before it, between it and what a view shows above it.
    bool currentBeyondRowsRead() const;
    // How many rows at the end went in beyond the rows read; rows fetched go in before them.
    int rowsBeyondRead() const;

    // Errors of edits coming from a view are reported here (the event loop must never see an
    // exception); the widgets layer points it at the general error box.
    static void setErrorHandler(std::function<void(const QString &)> handler);
    static void reportError(const QString &message);
    // The same, once the model callback under way has returned: a modal box's event loop
    // must not run while a view or a grid is inside setData, fetchMore or a model reset.
    static void reportErrorLater(const QString &message);

private:
    void mapFields();
    int fieldOf(int column) const { return m_fieldOf[size_t(column)]; }

    QPointer<Dataset> m_dataset;
    QStringList m_fieldNames;
    std::vector<int> m_fieldOf; // per column: the dataset's field, -1 while it has none such
};
