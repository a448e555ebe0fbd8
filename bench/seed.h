#pragma once
// Data databases holding generated trips, made once per size for the whole run and shared by
// every figure that needs that size (a million trips take the better part of a minute).

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Connection;
class Statement;
class Transaction;
} // namespace fb
namespace setup {
struct Trip;
}

namespace bench {
// The file of an embedded data database with `trips` generated trips.
QString databaseWithTrips(qint64 trips);

// The yardstick of the figures that store trips: the raw prepared insert. Per trip the key is
// drawn from GEN_SEFER_ID and `insertSql` (the trip dataset's own) runs with the values of
// `fields` taken straight from memory, in `transaction`, uncommitted.
class RawTripInsert
{
public:
    RawTripInsert(fb::Connection *connection, fb::Transaction *transaction, const QString &insertSql,
                  const QStringList &fields);
    ~RawTripInsert();
    void insert(const setup::Trip &trip);

private:
    fb::Transaction *m_transaction;
    std::unique_ptr<fb::Statement> m_key, m_insert;
    std::vector<std::pair<QString, std::function<QVariant(const setup::Trip &)>>> m_fields;
};
} // namespace bench
