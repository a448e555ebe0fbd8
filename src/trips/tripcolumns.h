#pragma once
// The trip columns the trip list and the bulk entry show, in one table: the two grids differ
// only where a row says so (the order of the right band, the key the bulk entry keeps hidden)
// and in what the window itself switches (editing, header filters).

#include <QList>
#include <QString>

#include <span>

#include "widgets/columns/gridcolumn.h"

struct TripColumn
{
    const char *field;
    const char *caption; // UTF-8
    Band band;
    int listPlace;  // inside its band in the trip list; -1: the list has no such column
    int entryPlace; // inside its band in the bulk entry
    int width;
    ColumnKind kind;
    Summary summary;
};

// In the grids' own column order; band and place give the order on screen.
std::span<const TripColumn> tripColumns();

enum class TripGrid { List, BulkEntry };

// The columns of one trip grid, each named `view` + its field, each total in its column's
// format; the bulk entry's columns carry their in-place editors.
QList<ColumnSpec> tripColumnSpecs(TripGrid grid, const QString &view);

// The trip columns that take their values from a lookup table, in the bulk entry's screen order.
QList<const TripColumn *> lookupTripColumns();
