/*
 * Reads the rows a model still has, counting them before and after each batch to learn whether it
 * brought any.
 */
#include "widgets/base/rowfetch.h"

#include <QAbstractItemModel>
#include <QPointer>

namespace rowfetch {

bool more(QAbstractItemModel *model)
{
    // Fetching may destroy the model, so alive is tested before rowCount().
    const QPointer<QAbstractItemModel> alive(model);
    const int before = model->rowCount();
    model->fetchMore(QModelIndex());
    return alive && model->rowCount() != before;
}

bool rest(QAbstractItemModel *model)
{
    const QPointer<QAbstractItemModel> alive(model);
    bool added = false;
    while (alive && model->canFetchMore(QModelIndex()) && more(model))
        added = true;
    return added;
}

} // namespace rowfetch
