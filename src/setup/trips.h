#pragma once
// Demo data: Turkish lookup values and a deterministic generator of trips drawn from them.
// Setup fills demo installations with it, and the benchmarks seed their databases with it.

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace fb {
class Connection;
class Transaction;
} // namespace fb

namespace setup {

// The values of the lookup tables, one list per table (FORMEN feeds SEFER.EKIP_BASI), and
// what ties them together on a real company's books.
struct Lookups
{
    QStringList semt, mahalle, cadde, sokak, cinsi, plaka, plent, formen;
    // The neighbourhoods of each district; a district missing here takes any neighbourhood.
    QHash<QString, QStringList> neighbourhoods;
    // The kinds one sort of site orders (building, road, earthworks, supplies); empty: every
    // site may order any kind.
    QList<QStringList> siteKinds;

    // The list of one of the lookup tables, by the table's name.
    const QStringList &of(const char *table) const;
    QStringList &of(const char *table);
};

// A realistic company: three dozen foremen, districts with their own neighbourhoods, kinds of
// load by the sort of site that orders them; the same on every call.
const Lookups &demoLookups();

struct Trip
{
    QDate tarih;
    QTime saat;
    QString evrakno, semt, mahalle, cadde, sokak, cinsi, serino, plaka;
    qint64 tonajCents = 0; // TONAJ in hundredths: 5.00 to 40.00
    QString plent, ekipBasi, sevk, geceGunduz;
    qint64 primCents = 0; // PRIM in hundredths, whole and half liras

    double tonaj() const { return double(tonajCents) / 100.0; }
    double prim() const { return double(primCents) / 100.0; }
};

// Trips of the two years up to `today` as a hauling company makes them: a few hundred sites,
// each open for weeks or months with its own crew, kinds of load, plant and way of delivery;
// more work in summer than in winter, little at weekends and on public holidays, premiums
// that follow tonnage, distance and night work and rise with the years. The same seed gives
// the same trips.
class TripGenerator
{
public:
    explicit TripGenerator(Lookups lookups = demoLookups(), std::uint64_t seed = 1,
                           QDate today = QDate::currentDate());

    Trip next();
    QDate firstDate() const { return m_first; }
    QDate lastDate() const { return m_today; }
    int siteCount() const { return int(m_sites.size()); }

private:
    struct Site
    {
        int semt, mahalle, cadde, sokak, plent, sevk;
        qint64 firstDay, lastDay; // days from m_first, may lie outside the two years
        double weight;            // its share of the trips on a day it is open
        double distance;          // premium factor for the way from the plant
        int nightPercent;
        std::vector<int> crew;  // foremen, the first one the site's own
        std::vector<int> kinds; // indices into cinsi, the first the most ordered
        int kindGroup;
    };
    struct Foreman
    {
        int plate;
        qint64 firstDay, lastDay;
    };

    std::uint64_t random();
    qint64 below(qint64 n) { return qint64(random() % std::uint64_t(n)); }
    double unit() { return double(random() >> 11) * 0x1.0p-53; }
    const QString &pick(const QStringList &list);
    void buildCompany();
    int foremanOn(int foreman, qint64 day) const;

    Lookups m_lookups;
    QStringList m_sevk;
    std::uint64_t m_state;
    QDate m_today;
    QDate m_first;
    qint64 m_days;
    qint64 m_document = 0;
    std::vector<Site> m_sites;
    std::vector<Foreman> m_foremen;
    std::vector<std::vector<int>> m_kindsOfGroup;
    // Cumulative weights of the days, and per day of the sites open then.
    std::vector<double> m_dayWeights;
    std::vector<std::vector<std::pair<double, int>>> m_openSites;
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
