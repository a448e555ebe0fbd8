/*
 * Reads a model's unread rows batch by batch and finds columns by header text, with each fetch
 * guarded against the model vanishing meanwhile.
 */
#include "widgets/base/sourcemodel.h"

#include <QAbstractItemModel>
#include <QPointer>

namespace sourcemodel {

bool fetchMore(QAbstractItemModel *model)
{
    const QPointer<QAbstractItemModel> alive(model);
    const int before = model->rowCount();
    model->fetchMore(QModelIndex());
    return alive && model->rowCount() != before;
}

bool fetchRest(QAbstractItemModel *model)
{
    const QPointer<QAbstractItemModel> alive(model);
    bool added = false;
    // A batch that adds nothing ends the loop even while canFetchMore() still answers true.
    while (alive && model->canFetchMore(QModelIndex()) && fetchMore(model))
        added = true;
    return added;
}

int columnOf(const QAbstractItemModel *model, const QString &field)
{
    // The first match wins when headers repeat.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString header = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (header.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

} // namespace sourcemodel
