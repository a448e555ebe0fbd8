#include "seed.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <map>
#include <stdexcept>
#include <memory>

#include "data/fb.h"
#include "setup/setup.h"
#include "setup/trips.h"

namespace bench {

namespace {

void seed(const QString &file, qint64 trips)
{
    setup::createDataDatabase(file, {});
    fb::Connection c;
    c.open(file);
    // The demo company's lookup values, which its trips are drawn from.
    setup::storeLookups(&c, setup::demoLookups());
    setup::TripGenerator gen;
    setup::storeTrips(&c, gen, trips);
    c.close();
}

struct SeededDatabase
{
    QTemporaryDir dir;
    QString file;
    explicit SeededDatabase(qint64 trips)
    {
        // KALVORA_BENCH_DATA names a folder that keeps the seeded databases from run to run:
        // a million trips take the better part of a minute to make.
        const QString keep = qEnvironmentVariable("KALVORA_BENCH_DATA");
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            // Named by the day the trips were generated up to: the demo company's two years end
            // today, and the year figures list the last calendar year.
            file = QDir(keep).filePath(QStringLiteral("trips-%1-%2.FDB")
                                           .arg(trips)
                                           .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
            if (!QFileInfo::exists(file)) {
                // Under another name until complete: a run stopped half way leaves no half database.
                const QString part = file + QStringLiteral(".part");
                QFile::remove(part);
                seed(part, trips);
                QFile::rename(part, file);
            } else {
                // A kept database has the report procedures of the build that made it; the
                // figures are about the current ones, as an upgrade installs them. One made
                // before the lookup values were seeded gets them now.
                fb::Connection c;
                c.open(file);
                setup::storeLookups(&c, setup::demoLookups());
                c.runScript(setup::schemaScript(QStringLiteral("procedures.sql")), setup::schemaDir());
                c.close();
            }
            return;
        }
        file = dir.filePath(QStringLiteral("DATA.FDB"));
        seed(file, trips);
    }
};

} // namespace

RawTripInsert::RawTripInsert(fb::Connection *connection, fb::Transaction *transaction, const QString &insertSql,
                             const QStringList &fields)
    : m_transaction(transaction)
{
    using setup::Trip;
    const std::pair<const char *, std::function<QVariant(const Trip &)>> columns[] = {
        {"TARIH", [](const Trip &t) { return QVariant(t.tarih); }},
        {"SAAT", [](const Trip &t) { return QVariant(t.saat); }},
        {"EVRAKNO", [](const Trip &t) { return QVariant(t.evrakno); }},
        {"SEMT", [](const Trip &t) { return QVariant(t.semt); }},
        {"MAHALLE", [](const Trip &t) { return QVariant(t.mahalle); }},
        {"CADDE", [](const Trip &t) { return QVariant(t.cadde); }},
        {"SOKAK", [](const Trip &t) { return QVariant(t.sokak); }},
        {"CINSI", [](const Trip &t) { return QVariant(t.cinsi); }},
        {"SERINO", [](const Trip &t) { return QVariant(t.serino); }},
        {"PLAKA", [](const Trip &t) { return QVariant(t.plaka); }},
        {"TONAJ", [](const Trip &t) { return QVariant(t.tonaj()); }},
        {"PLENT", [](const Trip &t) { return QVariant(t.plent); }},
        {"EKIP_BASI", [](const Trip &t) { return QVariant(t.ekipBasi); }},
        {"SEVK", [](const Trip &t) { return QVariant(t.sevk); }},
        {"GECE_GUNDUZ", [](const Trip &t) { return QVariant(t.geceGunduz); }},
        {"PRIM", [](const Trip &t) { return QVariant(t.prim()); }},
    };
    for (const QString &field : fields) {
        const auto it = std::find_if(std::begin(columns), std::end(columns),
                                     [&](const auto &c) { return field == QLatin1String(c.first); });
        if (it == std::end(columns))
            throw std::invalid_argument("no such trip column: " + field.toStdString());
        m_fields.emplace_back(field, it->second);
    }
    m_key = std::make_unique<fb::Statement>(connection,
                                            QStringLiteral("select gen_id(GEN_SEFER_ID, 1) from rdb$database"),
                                            fb::Statement::Parameters::Named, transaction);
    m_insert = std::make_unique<fb::Statement>(connection, insertSql, fb::Statement::Parameters::Named, transaction);
}

RawTripInsert::~RawTripInsert() = default;

void RawTripInsert::insert(const setup::Trip &trip)
{
    m_key->execute(m_transaction);
    m_insert->clearParameters();
    m_insert->setParameter(QStringLiteral("ID"), m_key->value(0));
    for (const auto &[field, value] : m_fields)
        m_insert->setParameter(field, value(trip));
    m_insert->execute(m_transaction);
}

QString databaseWithTrips(qint64 trips)
{
    static std::map<qint64, std::unique_ptr<SeededDatabase>> dbs;
    auto &slot = dbs[trips];
    if (!slot)
        slot = std::make_unique<SeededDatabase>(trips);
    return slot->file;
}

} // namespace bench
