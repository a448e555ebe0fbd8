#pragma once
// The model a grid or a pivot shows: fetching the rows a lazily filled model (a dataset's) has
// not read yet, for whatever needs every row (sorting, filtering, footers, a pivot), and
// finding a field's column by the model's header.

class QAbstractItemModel;
class QString;

namespace sourcemodel {

// One more batch of the model's rows; false when it brought none (the model reported its
// failure, and fetching again would only repeat it) or the model went meanwhile.
bool fetchMore(QAbstractItemModel *model);

// Every row the model still has; whether any came.
bool fetchRest(QAbstractItemModel *model);

// The column whose header names the field (case aside); -1 when none does.
int columnOf(const QAbstractItemModel *model, const QString &field);

} // namespace sourcemodel
