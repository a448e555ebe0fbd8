#include "setup/trips.h"

#include <QSet>

#include <algorithm>
#include <vector>

#include "data/fb.h"

namespace setup {

namespace {

QStringList platesFor(int count)
{
    // Letters Turkish plates use: no Ç, Ğ, I, Ö, Ş, Ü, Q, W, X.
    static const QString letters = QStringLiteral("ABCDEFGHJKLMNOPRSTUVYZ");
    std::uint64_t state = 0x5eed;
    auto draw = [&state](int n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((state >> 33) % std::uint64_t(n));
    };
    static const int provinces[] = {34, 34, 34, 34, 41, 59, 6, 16, 35, 54, 77, 39};
    QStringList out;
    QSet<QString> seen;
    while (out.size() < count) {
        const int province = provinces[draw(int(std::size(provinces)))];
        const int letterCount = 1 + draw(3);
        QString code;
        for (int i = 0; i < letterCount; ++i)
            code += letters.at(draw(int(letters.size())));
        // One letter takes four digits, two take three or four, three take two or three.
        const int digits = letterCount == 1 ? 4 : letterCount == 2 ? 3 + draw(2) : 2 + draw(2);
        int low = 1;
        for (int i = 1; i < digits; ++i)
            low *= 10;
        const int number = low + draw(low * 9);
        const QString plate = QStringLiteral("%1 %2 %3")
                                  .arg(province, 2, 10, QLatin1Char('0'))
                                  .arg(code)
                                  .arg(number);
        if (!seen.contains(plate)) {
            seen.insert(plate);
            out << plate;
        }
    }
    return out;
}

Lookups makeDemoLookups()
{
    Lookups l;
    l.semt = {"Kadıköy",     "Üsküdar",   "Beşiktaş",   "Şişli",     "Bakırköy",
              "Ataşehir",    "Maltepe",   "Kartal",     "Pendik",    "Çekmeköy",
              "Ümraniye",    "Sarıyer",   "Eyüpsultan", "Beylikdüzü", "Esenyurt",
              "Başakşehir",  "Küçükçekmece", "Avcılar", "Bağcılar",  "Güngören",
              "Zeytinburnu", "Fatih",     "Beyoğlu",    "Kağıthane", "Sultanbeyli",
              "Tuzla",       "Sancaktepe", "Çatalca",   "Silivri",   "Arnavutköy"};
    l.mahalle = {"Moda",       "Fenerbahçe", "Caferağa",   "Acıbadem",  "Göztepe",
                 "Erenköy",    "Suadiye",    "Bostancı",   "Kozyatağı", "İçerenköy",
                 "Levent",     "Etiler",     "Bebek",      "Ortaköy",   "Yeşilköy",
                 "Florya",     "Ataköy",     "Cihangir",   "Kurtuluş",  "Feriköy",
                 "Mecidiyeköy", "Gültepe",   "Kuzguncuk",  "Çengelköy", "Kandilli",
                 "Beylerbeyi", "Altunizade", "Kısıklı",    "Nişantaşı", "Ihlamurkuyu"};
    l.cadde = {"Bağdat Caddesi",          "İstiklal Caddesi",       "Halaskargazi Caddesi",
               "Barbaros Bulvarı",        "Büyükdere Caddesi",      "Atatürk Caddesi",
               "Cumhuriyet Caddesi",      "İnönü Caddesi",          "Fevzi Çakmak Caddesi",
               "Gazi Osman Paşa Caddesi", "Kazım Karabekir Caddesi", "Mareşal Çakmak Caddesi",
               "Mimar Sinan Caddesi",     "Namık Kemal Caddesi",    "Ziya Gökalp Caddesi",
               "Millet Caddesi",          "Vatan Caddesi",          "Şehit Muhtar Caddesi",
               "Necip Fazıl Bulvarı",     "Alemdağ Caddesi",        "Ankara Caddesi",
               "Ordu Caddesi",            "Turgut Özal Bulvarı",    "Yıldız Caddesi",
               "Işıklar Caddesi"};
    l.sokak = {"Gül Sokak",     "Lale Sokak",    "Menekşe Sokak", "Papatya Sokak",
               "Çınar Sokak",   "Ihlamur Sokak", "Söğüt Sokak",   "Çamlık Sokak",
               "Şair Nedim Sokak", "Yaprak Sokak", "Kavak Sokak", "Zambak Sokak",
               "Nergis Sokak",  "Karanfil Sokak", "Sümbül Sokak", "Akasya Sokak",
               "Ergenekon Sokak", "Dere Sokak",  "Okul Sokak",    "Cami Sokak",
               "Fırın Sokak",   "Pınar Sokak",   "Çeşme Sokak",   "Bahçe Sokak",
               "Işık Sokak"};
    l.cinsi = {"Hazır Beton", "Kum",          "Çakıl",       "Mıcır",         "C16 Beton",
               "C20 Beton",   "C25 Beton",    "C30 Beton",   "C35 Beton",     "Şap",
               "Kırma Taş",   "Dolgu Toprağı", "Stabilize",  "Asfalt",        "Çimento",
               "Kireç",       "Tuğla",        "Briket",      "Harç",          "Moloz",
               "Dere Kumu",   "Elenmiş Kum",  "Filler",      "Parke Taşı",    "Bordür"};
    l.plaka = platesFor(40);
    l.plent = {"Merkez Plent",   "Tuzla Plent",     "Hadımköy Plent",   "Kemerburgaz Plent",
               "Ümraniye Plent", "Esenyurt Plent",  "Pendik Plent",     "Silivri Plent",
               "Gebze Plent",    "Çatalca Plent",   "Kartal Santrali",  "Ayazağa Santrali",
               "Şile Plent",     "Dudullu Plent",   "İkitelli Plent",   "Sultançiftliği Plent"};
    l.formen = {"Ahmet Yılmaz",   "Mehmet Kaya",    "Mustafa Demir",  "Ali Şahin",
                "Hüseyin Çelik",  "Hasan Yıldız",   "İbrahim Yıldırım", "İsmail Öztürk",
                "Osman Aydın",    "Yusuf Özdemir",  "Murat Arslan",   "Ömer Doğan",
                "Ramazan Kılıç",  "Halil Aslan",    "Süleyman Çetin", "Abdullah Kara",
                "Mahmut Koç",     "Recep Kurt",     "Salih Özkan",    "Kemal Şimşek",
                "Emre Polat",     "Serkan Erdoğan", "Gökhan Güneş",   "Uğur Aksoy",
                "Tuncay Korkmaz", "Cengiz Bulut",   "Erkan Çakır",    "İlker Ünal",
                "Şükrü Tekin",    "Ümit Bozkurt"};
    return l;
}

} // namespace

const Lookups &demoLookups()
{
    static const Lookups lookups = makeDemoLookups();
    return lookups;
}

TripGenerator::TripGenerator(Lookups lookups, std::uint64_t seed, QDate today)
    : m_lookups(std::move(lookups)),
      m_sevk({QStringLiteral("Pompalı"), QStringLiteral("Pompasız"), QStringLiteral("Mikser"),
              QStringLiteral("Damperli"), QStringLiteral("Şantiye Teslim")}),
      m_state(seed), m_today(today), m_first(today.addYears(-3)),
      m_days(m_first.daysTo(today) + 1)
{
    // Lists the caller left empty fall back to the demo values rather than yielding nulls.
    const Lookups &demo = demoLookups();
    QStringList *mine[] = {&m_lookups.semt,  &m_lookups.mahalle, &m_lookups.cadde,
                           &m_lookups.sokak, &m_lookups.cinsi,   &m_lookups.plaka,
                           &m_lookups.plent, &m_lookups.formen};
    const QStringList *fallback[] = {&demo.semt,  &demo.mahalle, &demo.cadde, &demo.sokak,
                                     &demo.cinsi, &demo.plaka,   &demo.plent, &demo.formen};
    for (size_t i = 0; i < std::size(mine); ++i) {
        if (mine[i]->isEmpty())
            *mine[i] = *fallback[i];
    }
    m_document = 100000 + below(100000);
}

// splitmix64: tiny, fast and the same on every platform, unlike the standard distributions.
std::uint64_t TripGenerator::random()
{
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

const QString &TripGenerator::pick(const QStringList &list)
{
    return list.at(qsizetype(below(list.size())));
}

Trip TripGenerator::next()
{
    Trip t;
    t.tarih = m_first.addDays(below(m_days));
    // Most loads leave in working hours; some go out at night.
    const bool night = below(5) == 0;
    const int hour = night ? int(19 + below(11)) % 24 : int(7 + below(12));
    t.saat = QTime(hour, int(below(60)));
    m_document += 1 + below(3);
    t.evrakno = QString::number(m_document);
    t.semt = pick(m_lookups.semt);
    t.mahalle = pick(m_lookups.mahalle);
    t.cadde = pick(m_lookups.cadde);
    t.sokak = pick(m_lookups.sokak);
    t.cinsi = pick(m_lookups.cinsi);
    t.serino = QStringLiteral("%1%2-%3")
                   .arg(QChar(u'A' + int(below(6))))
                   .arg(QChar(u'A' + int(below(26))))
                   .arg(below(1000000), 6, 10, QLatin1Char('0'));
    t.plaka = pick(m_lookups.plaka);
    t.tonajCents = 500 + below(3501);
    t.plent = pick(m_lookups.plent);
    t.ekipBasi = pick(m_lookups.formen);
    t.sevk = pick(m_sevk);
    t.geceGunduz = night ? QStringLiteral("2") : QStringLiteral("1");
    t.primCents = below(50001);
    return t;
}

// ---------------------------------------------------------------------------------------------

int storeLookups(fb::Connection *connection, const Lookups &lookups)
{
    const std::pair<const char *, const QStringList *> tables[] = {
        {"SEMT", &lookups.semt},   {"MAHALLE", &lookups.mahalle}, {"CADDE", &lookups.cadde},
        {"SOKAK", &lookups.sokak}, {"CINSI", &lookups.cinsi},     {"PLAKA", &lookups.plaka},
        {"PLENT", &lookups.plent}, {"FORMEN", &lookups.formen}};
    fb::Transaction t(connection);
    int added = 0;
    for (const auto &[table, values] : tables) {
        const QString name = QString::fromLatin1(table);
        QSet<QString> present;
        fb::Statement select(connection, QStringLiteral("select %1 from %1").arg(name));
        select.openCursor(&t);
        while (select.fetch())
            present.insert(select.value(0).toString());
        fb::Statement insert(connection,
                             QStringLiteral("insert into %1 (id, %1) values (gen_id(gen_%1_id, 1), :V)")
                                 .arg(name));
        for (const QString &v : *values) {
            if (present.contains(v))
                continue;
            present.insert(v);
            insert.setParameter(QStringLiteral("V"), v);
            insert.execute(&t);
            ++added;
        }
    }
    t.commit();
    return added;
}

namespace {

const char *const seferIndexes[] = {"IX_SEFER_TARIH", "IX_SEFER_CINSI", "IX_SEFER_SEMT",
                                    "IX_SEFER_MAHALLE", "IX_SEFER_CADDE", "IX_SEFER_SOKAK",
                                    "IX_SEFER_PLAKA", "IX_SEFER_PLENT", "IX_SEFER_EKIP_BASI"};

// The active secondary indexes of SEFER among ours (an old database may lack some).
QStringList activeSeferIndexes(fb::Connection *connection)
{
    QStringList out;
    fb::Transaction t(connection);
    fb::Statement s(connection, QStringLiteral(
                                    "select trim(rdb$index_name) from rdb$indices "
                                    "where rdb$relation_name = 'SEFER' "
                                    "and coalesce(rdb$index_inactive, 0) = 0"));
    s.openCursor(&t);
    while (s.fetch()) {
        const QString name = s.value(0).toString();
        for (const char *ours : seferIndexes) {
            if (name == QLatin1String(ours))
                out << name;
        }
    }
    t.commit();
    return out;
}

void setIndexesActive(fb::Connection *connection, const QStringList &names, bool active)
{
    for (const QString &name : names)
        connection->executeImmediate(QStringLiteral("alter index %1 %2")
                                         .arg(name, active ? QStringLiteral("active")
                                                           : QStringLiteral("inactive")));
}

} // namespace

// Rebuilding an index once is cheaper than maintaining it row by row past this many rows
// (a million trips: 28 s with the nine indexes switched off and rebuilt, 42 s kept active).
static constexpr qint64 bulkLoadRows = 50000;

void storeTrips(fb::Connection *connection, TripGenerator &generator, qint64 count,
                const std::function<void(qint64)> &progress, qint64 commitEvery)
{
    if (count <= 0)
        return;
    QStringList switchedOff;
    if (count >= bulkLoadRows) {
        switchedOff = activeSeferIndexes(connection);
        setIndexesActive(connection, switchedOff, false);
    }
    try {
        fb::Transaction t(connection);
        qint64 nextId = 0;
        {
            fb::Statement gen(connection,
                              QStringLiteral("select gen_id(gen_sefer_id, %1) from rdb$database")
                                  .arg(count));
            gen.openCursor(&t);
            if (!gen.fetch())
                throw fb::Error(QStringLiteral("GEN_SEFER_ID okunamadı"));
            nextId = gen.value(0).toLongLong() - count + 1;
            gen.closeCursor();
        }
        fb::Statement insert(
            connection,
            QStringLiteral(
                "insert into sefer (id, tarih, saat, evrakno, semt, mahalle, cadde, sokak, cinsi, "
                "serino, plaka, tonaj, plent, ekip_basi, sevk, gece_gunduz, prim) values (:ID, "
                ":TARIH, :SAAT, :EVRAKNO, :SEMT, :MAHALLE, :CADDE, :SOKAK, :CINSI, :SERINO, "
                ":PLAKA, :TONAJ, :PLENT, :EKIP_BASI, :SEVK, :GECE_GUNDUZ, :PRIM)"));
        const QString names[] = {"ID",    "TARIH", "SAAT",   "EVRAKNO", "SEMT",      "MAHALLE",
                                 "CADDE", "SOKAK", "CINSI",  "SERINO",  "PLAKA",     "TONAJ",
                                 "PLENT", "EKIP_BASI", "SEVK", "GECE_GUNDUZ", "PRIM"};
        // Positions of the statement's parameters in `names`, so that a row is bound without
        // looking names up a million times.
        std::vector<size_t> slot;
        for (const QString &p : insert.parameterNames())
            slot.push_back(size_t(std::find(std::begin(names), std::end(names), p) - names));
        for (qint64 i = 0; i < count; ++i) {
            const Trip trip = generator.next();
            const QVariant values[] = {nextId + i,   trip.tarih,    trip.saat,   trip.evrakno,
                                       trip.semt,    trip.mahalle,  trip.cadde,  trip.sokak,
                                       trip.cinsi,   trip.serino,   trip.plaka,  trip.tonaj(),
                                       trip.plent,   trip.ekipBasi, trip.sevk,   trip.geceGunduz,
                                       trip.prim()};
            size_t position = 0;
            insert.setParameters([&](const QString &) { return values[slot[position++]]; });
            insert.execute(&t);
            if ((i + 1) % commitEvery == 0 || i + 1 == count) {
                t.commit();
                if (progress)
                    progress(i + 1);
            }
        }
    } catch (...) {
        try {
            setIndexesActive(connection, switchedOff, true);
        } catch (const fb::Error &) {
            // The load's own error says more; the upgrade script reactivates them too.
        }
        throw;
    }
    setIndexesActive(connection, switchedOff, true);
}

} // namespace setup
