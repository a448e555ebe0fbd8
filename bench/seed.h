#pragma once
// Data databases holding generated trips, made once per size for the whole run and shared by
// every figure that needs that size (a million trips take the better part of a minute).

#include <QString>

namespace bench {
// The file of an embedded data database with `trips` generated trips.
QString databaseWithTrips(qint64 trips);
} // namespace bench
