#include "setup/trips.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "data/fb.h"
#include "data/lookuptables.h"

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
    // Districts of Istanbul with some of their neighbourhoods, comma-separated (a name may
    // recur in two districts, as it does in the city).
    static const char *const districts[][2] = {
        {"Kadıköy", "Caferağa, Fenerbahçe, Göztepe, Erenköy, Suadiye, Bostancı, Koşuyolu"},
        {"Üsküdar", "Kuzguncuk, Çengelköy, Kandilli, Beylerbeyi, Altunizade, Kısıklı, Ünalan"},
        {"Beşiktaş", "Levent, Etiler, Bebek, Ortaköy, Arnavutköy, Levazım"},
        {"Şişli", "Kurtuluş, Feriköy, Mecidiyeköy, Gülbahar, Esentepe, Teşvikiye, Fulya"},
        {"Bakırköy", "Yeşilköy, Florya, Ataköy, Kartaltepe, Zeytinlik"},
        {"Ataşehir", "İçerenköy, Küçükbakkalköy, Barbaros, Ferhatpaşa, İnönü, Kayışdağı"},
        {"Maltepe", "Bağlarbaşı, Cevizli, Altayçeşme, Feyzullah, Zümrütevler"},
        {"Kartal", "Soğanlık, Yakacık, Cevizli, Uğur Mumcu, Orhantepe"},
        {"Pendik", "Kaynarca, Güzelyalı, Kurtköy, Yenişehir, Velibaba"},
        {"Çekmeköy", "Taşdelen, Ömerli, Alemdağ, Mimar Sinan"},
        {"Ümraniye", "Atakent, Çakmak, Esenşehir, Yukarı Dudullu, Namık Kemal"},
        {"Sarıyer", "Tarabya, Yeniköy, İstinye, Maslak, Bahçeköy"},
        {"Eyüpsultan", "Göktürk, Kemerburgaz, Alibeyköy, Rami"},
        {"Beylikdüzü", "Yakuplu, Kavaklı, Adnan Kahveci, Cumhuriyet"},
        {"Esenyurt", "Saadetdere, Kıraç, Yeşilkent, Mehterçeşme, Fatih"},
        {"Başakşehir", "Bahçeşehir, Kayabaşı, Altınşehir, Ziya Gökalp"},
        {"Küçükçekmece", "Halkalı, Sefaköy, Atakent, Cennet"},
        {"Avcılar", "Ambarlı, Firuzköy, Denizköşkler, Cihangir"},
        {"Bağcılar", "Güneşli, Yenimahalle, Kirazlı, Mahmutbey"},
        {"Zeytinburnu", "Kazlıçeşme, Merkezefendi, Seyitnizam, Beştelsiz"},
        {"Fatih", "Aksaray, Balat, Cankurtaran, Kocamustafapaşa"},
        {"Beyoğlu", "Cihangir, Kasımpaşa, Hasköy, Kuloğlu"},
        {"Kağıthane", "Gültepe, Çeliktepe, Seyrantepe, Hamidiye"},
        {"Tuzla", "Aydınlı, İçmeler, Şifa, Orhanlı"},
        {"Sancaktepe", "Samandıra, Sarıgazi, Yenidoğan, Abdurrahmangazi"},
        {"Sultanbeyli", "Hasanpaşa, Battalgazi, Mecidiye"},
        {"Silivri", "Selimpaşa, Gümüşyaka, Alibey, Değirmenköy"},
        {"Arnavutköy", "Hadımköy, Bolluca, Taşoluk, Haraççı"},
        {"Çatalca", "Kaleiçi, Muratbey, Ferhatpaşa"},
        {"Gebze", "Güzeller, Beylikbağı, Osman Yılmaz, Tatlıkuyu"},
    };
    for (const auto &[semt, mahalleler] : districts) {
        const QString s = QString::fromUtf8(semt);
        l.semt << s;
        for (const QString &m : QString::fromUtf8(mahalleler).split(QStringLiteral(", "))) {
            l.neighbourhoods[s] << m;
            if (!l.mahalle.contains(m))
                l.mahalle << m;
        }
    }
    l.cadde = {"Bağdat Caddesi",          "İstiklal Caddesi",       "Halaskargazi Caddesi",
               "Barbaros Bulvarı",        "Büyükdere Caddesi",      "Atatürk Caddesi",
               "Cumhuriyet Caddesi",      "İnönü Caddesi",          "Fevzi Çakmak Caddesi",
               "Gazi Osman Paşa Caddesi", "Kazım Karabekir Caddesi", "Mareşal Çakmak Caddesi",
               "Mimar Sinan Caddesi",     "Namık Kemal Caddesi",    "Ziya Gökalp Caddesi",
               "Millet Caddesi",          "Vatan Caddesi",          "Şehit Muhtar Caddesi",
               "Necip Fazıl Bulvarı",     "Alemdağ Caddesi",        "Ankara Caddesi",
               "Ordu Caddesi",            "Turgut Özal Bulvarı",    "Yıldız Caddesi",
               "Işıklar Caddesi",         "Kartaltepe Caddesi",     "Sahil Yolu Caddesi",
               "Doğu Sanayi Caddesi",     "Organize Sanayi Caddesi", "Hürriyet Caddesi",
               "Menderes Caddesi",        "Yunus Emre Caddesi",     "Hastane Caddesi",
               "İstasyon Caddesi",        "Okul Caddesi",           "Çamlıca Caddesi"};
    l.sokak = {"Gül Sokak",     "Lale Sokak",    "Menekşe Sokak", "Papatya Sokak",
               "Çınar Sokak",   "Ihlamur Sokak", "Söğüt Sokak",   "Çamlık Sokak",
               "Şair Nedim Sokak", "Yaprak Sokak", "Kavak Sokak", "Zambak Sokak",
               "Nergis Sokak",  "Karanfil Sokak", "Sümbül Sokak", "Akasya Sokak",
               "Ergenekon Sokak", "Dere Sokak",  "Okul Sokak",    "Cami Sokak",
               "Fırın Sokak",   "Pınar Sokak",   "Çeşme Sokak",   "Bahçe Sokak",
               "Işık Sokak",    "Gelincik Sokak", "Manolya Sokak", "Begonya Sokak",
               "Defne Sokak",   "Mimoza Sokak",  "Orkide Sokak",  "Leylak Sokak",
               "Kardelen Sokak", "Yasemin Sokak", "Ardıç Sokak",  "Meşe Sokak"};
    // By the sort of site that orders them: building, road, earthworks, supplies; within each,
    // the most ordered first.
    l.siteKinds = {
        {"C30 Beton", "C25 Beton", "Hazır Beton", "C35 Beton", "C20 Beton", "Şap", "C16 Beton", "Harç"},
        {"Asfalt", "Mıcır", "Stabilize", "Kırma Taş", "Bordür", "Parke Taşı", "Filler"},
        {"Dolgu Toprağı", "Kum", "Çakıl", "Moloz", "Elenmiş Kum", "Dere Kumu"},
        {"Çimento", "Briket", "Tuğla", "Kireç"},
    };
    for (const QStringList &kinds : std::as_const(l.siteKinds))
        l.cinsi << kinds;
    l.plaka = platesFor(45);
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
                "Şükrü Tekin",    "Ümit Bozkurt",   "Bayram Yavuz",   "Caner Uysal",
                "Fikret Sarı",    "Nihat Keskin",   "Orhan Ateş",     "Yaşar Eren"};
    return l;
}

} // namespace

const Lookups &demoLookups()
{
    static const Lookups lookups = makeDemoLookups();
    return lookups;
}

QStringList &Lookups::of(const char *table)
{
    const std::pair<const char *, QStringList Lookups::*> lists[] = {
        {"SEMT", &Lookups::semt},   {"MAHALLE", &Lookups::mahalle}, {"CADDE", &Lookups::cadde},
        {"SOKAK", &Lookups::sokak}, {"CINSI", &Lookups::cinsi},     {"PLAKA", &Lookups::plaka},
        {"PLENT", &Lookups::plent}, {"FORMEN", &Lookups::formen}};
    for (const auto &[name, list] : lists)
        if (qstrcmp(name, table) == 0)
            return this->*list;
    throw std::invalid_argument(std::string("no demo values for the lookup table ") + table);
}

const QStringList &Lookups::of(const char *table) const
{
    return const_cast<Lookups *>(this)->of(table);
}

namespace {

// The dispatch kinds; a site delivers mostly in one of them.
enum Sevk { Pompali, Pompasiz, Mikser, Damperli, SantiyeTeslim };

// How busy a month is against the year's average: building slows in the winter rains.
constexpr double monthWeight[12] = {0.55, 0.6, 0.8, 1.0, 1.15, 1.2, 1.2, 1.1, 1.15, 1.05, 0.85, 0.6};

bool publicHoliday(const QDate &d)
{
    static const std::pair<int, int> days[] = {{1, 1}, {4, 23}, {5, 1}, {5, 19}, {7, 15}, {8, 30}, {10, 29}};
    for (const auto &[month, day] : days)
        if (d.month() == month && d.day() == day)
            return true;
    return false;
}

} // namespace

TripGenerator::TripGenerator(Lookups lookups, std::uint64_t seed, QDate today)
    : m_lookups(std::move(lookups)),
      m_sevk({QStringLiteral("Pompalı"), QStringLiteral("Pompasız"), QStringLiteral("Mikser"),
              QStringLiteral("Damperli"), QStringLiteral("Şantiye Teslim")}),
      m_state(seed), m_today(today), m_first(today.addYears(-2).addDays(1)),
      m_days(m_first.daysTo(today) + 1)
{
    // Lists the caller left empty fall back to the demo values rather than yielding nulls.
    for (const LookupTable &table : lookupTables()) {
        if (m_lookups.of(table.table).isEmpty())
            m_lookups.of(table.table) = demoLookups().of(table.table);
    }
    m_document = 100000 + below(100000);
    buildCompany();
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

// The company behind the trips: its foremen with their trucks and years of service, its sites,
// and how the work spreads over the days. Everything per trip is then a few draws.
void TripGenerator::buildCompany()
{
    const Lookups &l = m_lookups;

    // Kinds by sort of site, as indices into the kind list; kinds no sort names form one more.
    QList<bool> grouped(l.cinsi.size(), false);
    for (const QStringList &kinds : l.siteKinds) {
        std::vector<int> group;
        for (const QString &k : kinds) {
            const int i = int(l.cinsi.indexOf(k));
            if (i >= 0) {
                group.push_back(i);
                grouped[i] = true;
            }
        }
        if (!group.empty())
            m_kindsOfGroup.push_back(std::move(group));
    }
    std::vector<int> rest;
    for (int i = 0; i < l.cinsi.size(); ++i)
        if (!grouped[i])
            rest.push_back(i);
    if (!rest.empty())
        m_kindsOfGroup.push_back(std::move(rest));

    // Most foremen work through both years; a few leave and a few join on the way.
    const int foremen = int(l.formen.size());
    for (int f = 0; f < foremen; ++f) {
        Foreman fm{int(f % l.plaka.size()), -100000, 100000};
        if (foremen >= 10 && f >= foremen - 3)
            fm.firstDay = m_days / 4 + below(m_days / 2);
        else if (foremen >= 10 && f >= foremen - 6)
            fm.lastDay = m_days / 4 + below(m_days / 2);
        m_foremen.push_back(fm);
    }

    // Sites open over the two years and a few months around them. Most are small; a few big
    // ones take many trips a day for months.
    const int siteCount = 300;
    static const int groupPercent[] = {55, 15, 20, 10};
    for (int s = 0; s < siteCount; ++s) {
        Site site{};
        site.semt = int(below(l.semt.size()));
        const QStringList own = l.neighbourhoods.value(l.semt.at(site.semt));
        site.mahalle = own.isEmpty() ? int(below(l.mahalle.size()))
                                     : std::max(0, int(l.mahalle.indexOf(own.at(below(own.size())))));
        site.cadde = int(below(l.cadde.size()));
        site.sokak = int(below(l.sokak.size()));
        // Sites of one district draw on the same few plants.
        site.plent = int((site.semt * 7 + below(2) * 3) % l.plent.size());
        int roll = int(below(100)), group = 0;
        while (group + 1 < int(std::size(groupPercent)) && roll >= groupPercent[group])
            roll -= groupPercent[group++];
        site.kindGroup = std::min(group, int(m_kindsOfGroup.size()) - 1);
        const std::vector<int> &groupKinds = m_kindsOfGroup[size_t(site.kindGroup)];
        // Two to four kinds, favouring the group's common ones.
        const int kindCount = std::min(int(groupKinds.size()), int(2 + below(3)));
        while (int(site.kinds.size()) < kindCount) {
            const qint64 n = qint64(groupKinds.size());
            const int k = groupKinds[size_t(std::min(below(n), below(n)))];
            if (std::find(site.kinds.begin(), site.kinds.end(), k) == site.kinds.end())
                site.kinds.push_back(k);
        }
        switch (site.kindGroup) {
        case 0: site.sevk = below(10) < 6 ? Pompali : below(2) ? Mikser : Pompasiz; break;
        case 1: site.sevk = below(4) ? Damperli : SantiyeTeslim; break;
        case 2: site.sevk = Damperli; break;
        default: site.sevk = SantiyeTeslim; break;
        }
        site.nightPercent = site.kindGroup == 1 ? 35 : site.kindGroup == 0 && below(5) == 0 ? 25 : 4;
        const qint64 length = 20 + qint64(unit() * unit() * 330);
        site.firstDay = below(m_days + length) - length + 20;
        site.lastDay = site.firstDay + length;
        site.weight = std::pow(2.0, 4.0 * unit() * unit());
        site.distance = 0.8 + 1.2 * unit();
        const int crew = 1 + int(below(3));
        for (int c = 0; c < crew; ++c)
            site.crew.push_back(int(below(foremen)));
        m_sites.push_back(std::move(site));
    }

    // Days: the season, fewer at weekends, little on public holidays, a little more work in
    // the second year than in the first.
    m_dayWeights.resize(size_t(m_days));
    m_openSites.resize(size_t(m_days));
    double total = 0;
    for (qint64 d = 0; d < m_days; ++d) {
        const QDate date = m_first.addDays(d);
        double w = monthWeight[date.month() - 1] * (1.0 + 0.1 * double(d) / double(m_days));
        if (date.dayOfWeek() == 6)
            w *= 0.5;
        else if (date.dayOfWeek() == 7)
            w *= 0.12;
        if (publicHoliday(date))
            w *= 0.1;
        double open = 0;
        auto &sites = m_openSites[size_t(d)];
        for (int s = 0; s < int(m_sites.size()); ++s) {
            if (m_sites[size_t(s)].firstDay <= d && d <= m_sites[size_t(s)].lastDay) {
                open += m_sites[size_t(s)].weight;
                sites.emplace_back(open, s);
            }
        }
        // A day on which no site happens to be open still has work: at the nearest site.
        if (sites.empty()) {
            int nearest = 0;
            for (int s = 1; s < int(m_sites.size()); ++s)
                if (std::abs(m_sites[size_t(s)].firstDay - d) < std::abs(m_sites[size_t(nearest)].firstDay - d))
                    nearest = s;
            sites.emplace_back(1.0, nearest);
        }
        total += w;
        m_dayWeights[size_t(d)] = total;
    }
}

// The foreman, or the one who stood in for him on a day he did not yet or no longer work.
int TripGenerator::foremanOn(int foreman, qint64 day) const
{
    const int n = int(m_foremen.size());
    for (int i = 0; i < n; ++i) {
        const int f = (foreman + i * 7) % n;
        const Foreman &fm = m_foremen[size_t(f)];
        if (fm.firstDay <= day && day <= fm.lastDay)
            return f;
    }
    return foreman;
}

Trip TripGenerator::next()
{
    Trip t;
    const double dayRoll = unit() * m_dayWeights.back();
    const qint64 day = qint64(std::upper_bound(m_dayWeights.begin(), m_dayWeights.end(), dayRoll)
                              - m_dayWeights.begin());
    t.tarih = m_first.addDays(std::min(day, m_days - 1));
    const auto &open = m_openSites[size_t(std::min(day, m_days - 1))];
    const double siteRoll = unit() * open.back().first;
    const auto at = std::upper_bound(open.begin(), open.end(), siteRoll,
                                     [](double v, const std::pair<double, int> &e) { return v < e.first; });
    const Site &site = m_sites[size_t((at == open.end() ? open.back() : *at).second)];

    const bool night = int(below(100)) < site.nightPercent;
    // Day work starts at seven and thins out after four; night work runs from eight to five.
    const int hour = night ? int(20 + below(10)) % 24 : int(7 + std::min(below(12), below(12)));
    t.saat = QTime(hour, int(below(60)));
    m_document += 1 + below(3);
    t.evrakno = QString::number(m_document);
    t.semt = m_lookups.semt.at(site.semt);
    t.mahalle = m_lookups.mahalle.at(site.mahalle);
    t.cadde = m_lookups.cadde.at(site.cadde);
    t.sokak = m_lookups.sokak.at(site.sokak);
    // The first kind takes about half the trips, the others share the rest.
    const size_t kind = below(2) ? 0 : size_t(below(qint64(site.kinds.size())));
    t.cinsi = m_lookups.cinsi.at(site.kinds[kind]);
    t.serino = QStringLiteral("%1%2-%3")
                   .arg(QChar(u'A' + int(below(6))))
                   .arg(QChar(u'A' + int(below(26))))
                   .arg(below(1000000), 6, 10, QLatin1Char('0'));
    // The site's own foreman leads most trips; the crew's others the rest.
    const int crewMember = below(10) < 6 ? 0 : int(below(qint64(site.crew.size())));
    const int foreman = foremanOn(site.crew[size_t(crewMember)], day);
    t.ekipBasi = m_lookups.formen.at(foreman);
    // A foreman drives his own truck unless it is in the workshop.
    t.plaka = below(10) ? m_lookups.plaka.at(m_foremen[size_t(foreman)].plate) : pick(m_lookups.plaka);
    // A mixer carries 14 to 22 tonnes of concrete, a tipper 18 to 32 of aggregate, a supply
    // lorry 8 to 20; always within 5 to 40.
    static const qint64 tonnes[][2] = {{1400, 2200}, {1800, 3200}, {1800, 3200}, {800, 2000}};
    const auto &range = tonnes[std::min(site.kindGroup, 3)];
    t.tonajCents = std::clamp<qint64>(range[0] + below(range[1] - range[0] + 1), 500, 4000);
    t.plent = below(10) ? m_lookups.plent.at(site.plent) : pick(m_lookups.plent);
    t.sevk = below(10) < 8 ? m_sevk.at(site.sevk) : pick(m_sevk);
    t.geceGunduz = night ? QStringLiteral("2") : QStringLiteral("1");
    // Premium: a base per trip and a rate per tonne, for the way from the plant, a third more
    // at night, and raised with the wages over the years; in half liras.
    const double years = double(day) / 365.0;
    double prim = (40.0 + 4.5 * t.tonaj()) * site.distance * (night ? 1.35 : 1.0) * (1.0 + 0.35 * years);
    t.primCents = qint64(std::llround(prim * 2.0)) * 50;
    return t;
}

// ---------------------------------------------------------------------------------------------

int storeLookups(fb::Connection *connection, const Lookups &lookups)
{
    fb::Transaction t(connection);
    int added = 0;
    for (const LookupTable &table : lookupTables()) {
        const QStringList *values = &lookups.of(table.table);
        const QString name = QString::fromLatin1(table.table);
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
