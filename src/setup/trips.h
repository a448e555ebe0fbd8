#pragma once
// Demo data: Turkish lookup values and a deterministic generator of trips drawn from them.
// Setup fills demo installations with it, and the benchmarks seed their databases with it.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <functional>

namespace fb {
class Connection;
class Transaction;
} // namespace fb

namespace setup {

// The values of the lookup tables, one list per table (FORMEN feeds SEFER.EKIP_BASI).
struct Lookups
{
    QStringList semt, mahalle, cadde, sokak, cinsi, plaka, plent, formen;
};

// A few dozen realistic values for each lookup table; the same on every call.
const Lookups &demoLookups();

struct Trip
{
    QDate tarih;
    QTime saat;
    QString evrakno, semt, mahalle, cadde, sokak, cinsi, serino, plaka;
    qint64 tonajCents = 0; // TONAJ in hundredths: 5.00 to 40.00
    QString plent, ekipBasi, sevk, geceGunduz;
    qint64 primCents = 0; // PRIM in hundredths: 0.00 to 500.00

    double tonaj() const { return double(tonajCents) / 100.0; }
    double prim() const { return double(primCents) / 100.0; }
};

// Trips dated over the three years up to `today`, every field drawn from the lookups; the
// same seed gives the same trips.
class TripGenerator
{
public:
    explicit TripGenerator(Lookups lookups = demoLookups(), std::uint64_t seed = 1,
                           QDate today = QDate::currentDate());

    Trip next();
    QDate firstDate() const { return m_first; }
    QDate lastDate() const { return m_today; }

private:
    std::uint64_t random();
    qint64 below(qint64 n) { return qint64(random() % std::uint64_t(n)); }
    const QString &pick(const QStringList &list);

    Lookups m_lookups;
    QStringList m_sevk;
    std::uint64_t m_state;
    QDate m_today;
    QDate m_first;
    qint64 m_days;
    qint64 m_document = 0;
};

// Inserts the values of `lookups` that the tables do not hold yet; returns how many.
int storeLookups(fb::Connection *connection, const Lookups &lookups);

// Stores `count` generated trips in SEFER with keys from GEN_SEFER_ID, committing every
// `commitEvery` rows. Large loads switch SEFER's secondary indexes off and rebuild them at the
// end. `progress` (may be empty) hears the number stored so far after each commit.
void storeTrips(fb::Connection *connection, TripGenerator &generator, qint64 count,
                const std::function<void(qint64 done)> &progress = {},
                qint64 commitEvery = 100000);

} // namespace setup
