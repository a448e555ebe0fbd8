#pragma once
// Fetching the rows a lazily filled model (a dataset's) has not read yet, for whatever needs
// every row: sorting, filtering, footers, a pivot.

class QAbstractItemModel;

namespace rowfetch {

// One more batch of the model's rows; false when it brought none (the model reported its
// failure, and fetching again would only repeat it) or the model went meanwhile.
bool more(QAbstractItemModel *model);

// Every row the model still has; whether any came.
bool rest(QAbstractItemModel *model);

} // namespace rowfetch
