/*
 * Runs the report procedures against trips whose groups and sums can be worked out by hand. One
 * database is built before the first test and shared by the whole class, and the queries go
 * through rows(), which hands back plain values. Qt Test runs the slots in the order they are
 * declared, and trips inserted by one test stay for the next. So each group of trips has dates of
 * its own: 2021 for the long names, 2022 for the text rules, the end of 2023 to 2024 for the
 * fixture. A new trip inside one of these ranges changes the expected rows.
 */
#include <QTest>

#include "data/dataset.h"
#include "data/fb.h"
#include "dbfixture.h"

// The report procedures on a small fixture with known sums.
class ProceduresTest : public QObject
{
    Q_OBJECT
    FreshDatabase *m_db = nullptr;
    // Opened in initTestCase and used by every test; it must be closed before m_db goes.
    fb::Connection m_c;

    // Runs one select in a transaction of its own and copies the result out cell by cell, so
    // callers can compare two results after both queries have ended.
    QList<QVariantList> rows(const QString &sql, const QVariantList &params)
    {
        fb::Transaction t(&m_c);
        Dataset ds(QStringLiteral("Tbl_Rapor"));
        ds.setTransaction(&t);
        ds.setSelectSql(sql);
        // Parameter names count from 1 and the list from 0: params[0] is bound to :p1, params[1]
        // to :p2.
        for (int i = 0; i < params.size(); ++i)
            ds.setParam(QStringLiteral("p%1").arg(i + 1), params[i]);
        ds.open();
        // A dataset may open with only part of its rows read, so the rest is fetched before
        // rowCount() bounds the loop.
        ds.fetchAll();
        QList<QVariantList> out;
        for (int r = 0; r < ds.rowCount(); ++r) {
            QVariantList row;
            for (int f = 0; f < ds.fieldCount(); ++f)
                row << ds.valueAt(r, f);
            out << row;
        }
        ds.close();
        t.commit();
        return out;
    }

private slots:
    void initTestCase()
    {
        m_db = new FreshDatabase(QStringLiteral("data.sql"));
        m_c.open(m_db->file);
        // Trips 1 and 2 differ only in date, tonnage, dispatch and premium, so they form one group
        // or two depending on the report. Trip 2 falls on the last day of January, and trips 5 and
        // 3 on the days just outside the month.
        const char *trips[] = {
            // id, date, semt, mahalle, cadde, sokak, cinsi, tonaj, ekip_basi, sevk, prim
            "1, '2024-01-05', 'Kadıköy', 'Moda', NULL, NULL, 'Kum', 10.5, 'Şükrü', 'A', 100",
            "2, '2024-01-31', 'Kadıköy', 'Moda', NULL, NULL, 'Kum', 4.5, 'Şükrü', 'B', 50.25",
            "3, '2024-02-01', 'Üsküdar', NULL, 'Çamlıca', NULL, 'Çakıl', NULL, 'Şükrü', 'A', 10",
            "4, '2024-03-10', 'Kadıköy', 'Moda', NULL, NULL, 'Kum', 20, 'İlker', 'A', 200",
            "5, '2023-12-31', 'Kadıköy', 'Moda', NULL, NULL, 'Kum', 1, 'İlker', 'A', 1",
        };
        // Each text is spliced in as ready SQL literals, which lets a row hold a bare NULL;
        // fromUtf8 keeps the Turkish letters whole.
        for (const char *t : trips)
            m_c.executeImmediate(
                QStringLiteral("insert into sefer (id, tarih, semt, mahalle, cadde, sokak, cinsi, "
                               "tonaj, ekip_basi, sevk, prim) values (%1)")
                    .arg(QString::fromUtf8(t)));
    }
    void cleanupTestCase()
    {
        // The connection works on the fixture's file, so it ends before the fixture is deleted.
        m_c.close();
        delete m_db;
    }

    void dateRangeGroupsAndSums()
    {
        // Both ends are included; the procedure name goes unquoted in lower case.
        const auto r = rows(QStringLiteral("select * \nfrom SP_faaliyet(:p1,:p2)"),
                            {QDate(2024, 1, 1), QDate(2024, 1, 31)});
        // Trips 1 and 2 become one row although their dispatch differs: 10.5 + 4.5 = 15 tons and
        // 100 + 50.25 = 150.25 premium. Trip 5, a day too early, would add a row for another
        // foreman.
        QCOMPARE(r.size(), 1);
        // FORMEN, ADRES, CINSI, SEFER, TONAJ, PRIM
        QCOMPARE(r[0][0].toString(), QStringLiteral("Şükrü"));
        QCOMPARE(r[0][1].toString(), QStringLiteral("Kadıköy, Moda"));
        QCOMPARE(r[0][2].toString(), QStringLiteral("Kum"));
        QCOMPARE(r[0][3].toInt(), 2);
        QCOMPARE(r[0][4].toDouble(), 15.0);
        QCOMPARE(r[0][5].toDouble(), 150.25);
    }

    // Texts the grouping must treat as the report shows them: NULL, empty and blank parts fall
    // together, an address written in one part equals the same address in two, Turkish letters
    // order as in Turkish, and one foreman in two addresses gives two rows.
    void textsGroupAndOrderAsShown()
    {
        const char *trips[] = {
            // id, date, semt, mahalle, cadde, sokak, cinsi, tonaj, ekip_basi, sevk, prim
            "101, '2022-06-01', 'Kadıköy, Moda', NULL, NULL, NULL, 'Kum', 1, NULL, NULL, 10",
            "102, '2022-06-01', 'Kadıköy', ' Moda ', '', '  ', 'Kum', 2, '', '', 20",
            "103, '2022-06-01', NULL, NULL, NULL, NULL, NULL, NULL, 'Çağrı', 'Mikser', 1",
            "104, '2022-06-01', 'Üsküdar', 'Kuzguncuk', NULL, NULL, 'Çakıl', 5, 'Çağrı', 'Mikser', 50",
            "105, '2022-06-01', 'Üsküdar', 'Kuzguncuk', NULL, NULL, 'Çakıl', 6, 'Çağrı', 'Pompalı', 60",
            "106, '2022-06-01', 'Şişli', NULL, NULL, NULL, 'Kum', 7, 'Cem', 'Mikser', 70",
            "107, '2022-06-01', 'İstinye', NULL, 'Cadde', 'Sokak', 'Kum', 8, 'Dursun', 'Mikser', 80",
        };
        for (const char *t : trips)
            m_c.executeImmediate(
                QStringLiteral("insert into sefer (id, tarih, semt, mahalle, cadde, sokak, cinsi, "
                               "tonaj, ekip_basi, sevk, prim) values (%1)")
                    .arg(QString::fromUtf8(t)));
        // The texts as they are, then the numbers.
        auto text = [](const QList<QVariantList> &rows, int texts) {
            // The first "texts" cells are joined as text, the others as numbers, so 3.0 prints as
            // 3. A NULL text prints as nothing and a NULL number as 0, which is why trip 103 reads
            // "Çağrı|||1|0|1".
            QStringList out;
            for (const QVariantList &row : rows) {
                QStringList cells;
                for (int i = 0; i < row.size(); ++i)
                    cells << (i < texts ? row[i].toString() : QString::number(row[i].toDouble()));
                out << cells.join(QLatin1Char('|'));
            }
            return out;
        };
        const QVariantList june = {QDate(2022, 6, 1), QDate(2022, 6, 30)};
        // The order of the rows is compared too: Ç comes between C and D, where plain code order
        // would put Çağrı after Dursun. Trips 101 and 102 merge into 1 + 2 = 3 tons.
        QCOMPARE(text(rows(QStringLiteral("select * \nfrom SP_faaliyet(:p1,:p2)"), june), 3),
                 QStringList({
                     QStringLiteral("|Kadıköy, Moda|Kum|2|3|30"),
                     QStringLiteral("Cem|Şişli|Kum|1|7|70"),
                     QStringLiteral("Çağrı|||1|0|1"),
                     QStringLiteral("Çağrı|Üsküdar, Kuzguncuk|Çakıl|2|11|110"),
                     QStringLiteral("Dursun|İstinye, Cadde, Sokak|Kum|1|8|80"),
                 }));
        // Dispatch is a fourth text column here, ahead of the kind, and splits trips 104 and 105:
        // the 11 tons above become 5 and 6.
        QCOMPARE(text(rows(QStringLiteral("select * \nfrom SP_ICMAL(:p1,:p2)"), june), 4),
                 QStringList({
                     QStringLiteral("|Kadıköy, Moda||Kum|2|3|30"),
                     QStringLiteral("Cem|Şişli|Mikser|Kum|1|7|70"),
                     QStringLiteral("Çağrı||Mikser||1|0|1"),
                     QStringLiteral("Çağrı|Üsküdar, Kuzguncuk|Mikser|Çakıl|1|5|50"),
                     QStringLiteral("Çağrı|Üsküdar, Kuzguncuk|Pompalı|Çakıl|1|6|60"),
                     QStringLiteral("Dursun|İstinye, Cadde, Sokak|Mikser|Kum|1|8|80"),
                 }));
    }

    // Foremen alike in their first 40 letters stay apart, in both reports.
    void longTextsStayApart()
    {
        // 44 characters with the closing space, so the names differ only in the 45th.
        const QString common = QStringLiteral("Abdurrahman Abdurrahmanoğlu Karamustafapaşa ");
        // mid(i, 1) picks one letter of "AAB": trips 201 and 202 share a foreman ending in A, and
        // 203 gets B.
        for (int i = 0; i < 3; ++i)
            m_c.executeImmediate(QStringLiteral("insert into sefer (id, tarih, semt, ekip_basi, sevk, prim) "
                                                "values (%1, '2021-03-01', 'Şişli', '%2', 'Mikser', 1)")
                                     .arg(201 + i)
                                     .arg(common + QStringLiteral("AAB").mid(i, 1)));
        for (const char *procedure : {"SP_faaliyet", "SP_ICMAL"}) {
            const auto r = rows(QStringLiteral("select * \nfrom %1(:p1,:p2)").arg(QLatin1String(procedure)),
                                {QDate(2021, 3, 1), QDate(2021, 3, 1)});
            QCOMPARE(r.size(), 2);
            QCOMPARE(r[0][0].toString(), common + QLatin1Char('A'));
            // The trip count is third from the end in both reports, at index 3 of 6 columns and
            // index 4 of 7.
            QCOMPARE(r[0][r[0].size() - 3].toInt(), 2);
            QCOMPARE(r[1][0].toString(), common + QLatin1Char('B'));
        }
    }

    // Each text is grouped at the width of its lookup table's longest value, and at its full
    // width again when a trip holds a longer one: empty lookups, lookups holding every text and
    // lookups short of the longest foreman all list the same rows.
    void sameRowsWhateverTheLookupsHold()
    {
        // The NULL last date leaves the range open, so the trips of the earlier tests are
        // included.
        const QVariantList all = {QDate(2000, 1, 1), QVariant()};
        const QString faaliyet = QStringLiteral("select * \nfrom SP_faaliyet(:p1,:p2)");
        const QString icmal = QStringLiteral("select * \nfrom SP_ICMAL(:p1,:p2)");
        const auto activity = rows(faaliyet, all), summary = rows(icmal, all);
        // The fixture alone gives four summary rows; the trips of the two tests before this one
        // bring the number above five, so they must have run.
        QVERIFY(summary.size() > 5);
        const char *lookups[][2] = {{"formen", "ekip_basi"}, {"semt", "semt"}, {"mahalle", "mahalle"},
                                    {"cadde", "cadde"}, {"sokak", "sokak"}, {"cinsi", "cinsi"}};
        // Each pair is a lookup table, whose text column bears the same name, and the trip column
        // that fills it; only formen takes its values from a differently named one.
        for (const auto &l : lookups)
            m_c.executeImmediate(QStringLiteral("insert into %1 (id, %1) select gen_id(gen_%1_id, 1), v "
                                                "from (select distinct %2 as v from sefer where %2 is not null)")
                                     .arg(QLatin1String(l[0]), QLatin1String(l[1])));
        QCOMPARE(rows(faaliyet, all), activity);
        QCOMPARE(rows(icmal, all), summary);
        // Both 45-letter foremen from longTextsStayApart go, so the longest value left in the
        // lookup is shorter than names the trips still hold.
        m_c.executeImmediate(QStringLiteral("delete from formen where char_length(formen) = "
                                            "(select max(char_length(formen)) from formen)"));
        QCOMPARE(rows(faaliyet, all), activity);
        QCOMPARE(rows(icmal, all), summary);
        for (const auto &l : lookups)
            m_c.executeImmediate(QStringLiteral("delete from %1").arg(QLatin1String(l[0])));
    }

    void emptyLastDateHasNoUpperBound()
    {
        const auto r = rows(QStringLiteral("select * \nfrom SP_faaliyet(:p1,:p2)"),
                            {QDate(2024, 2, 1), QVariant()});
        // Trips 3 and 4 have different foremen and so give two rows.
        QCOMPARE(r.size(), 2);
        double tonaj = 0;
        for (const auto &row : r)
            tonaj += row[4].toDouble();
        QCOMPARE(tonaj, 20.0); // the NULL tonnage counts as nothing
    }

    void summaryAlsoGroupsByDispatch()
    {
        const auto r = rows(QStringLiteral("select * \nfrom SP_ICMAL(:p1,:p2)"),
                            {QDate(2024, 1, 1), QDate(2024, 1, 31)});
        // The same range gives a single row in dateRangeGroupsAndSums, where dispatch is not part
        // of the group.
        QCOMPARE(r.size(), 2); // sevk A and B
    }

    void yearReportsCarryTheirMarkerRow()
    {
        const auto prim = rows(QStringLiteral("select * from SP_AYLIK(:p1) "), {2024});
        // Two foremen with trips in 2024, then the total row. Trip 5 belongs to 2023 and must not
        // count.
        QCOMPARE(prim.size(), 3);
        const QVariantList &total = prim.last();
        QCOMPARE(total[0].toString(), QStringLiteral("---PRIM TOPLAM---"));
        QCOMPARE(total[1].toDouble(), 150.25); // January
        QCOMPARE(total[2].toDouble(), 10.0);   // February
        QCOMPARE(total[3].toDouble(), 200.0);  // March
        // Columns 1 to 12 are the months and 13 the whole year: 150.25 + 10 + 200 = 360.25.
        QCOMPARE(total[13].toDouble(), 360.25);

        const auto trips = rows(QStringLiteral("select * from SP_AYLIK2(:p1) "), {2024});
        QCOMPARE(trips.last()[0].toString(), QStringLiteral("---SEFER TOPLAM---"));
        // This report counts trips instead of adding premiums: four in 2024, of which trips 1, 2
        // and 3 are Şükrü's.
        QCOMPARE(trips.last()[13].toInt(), 4);
        for (const auto &row : trips)
            if (row[0].toString() == QStringLiteral("Şükrü"))
                QCOMPARE(row[13].toInt(), 3);
    }

    void emptyOrNullYearGivesNoRows()
    {
        // Without trips in the year even the total row is left out.
        QCOMPARE(rows(QStringLiteral("select * from SP_AYLIK(:p1) "), {2030}).size(), 0);
        QCOMPARE(rows(QStringLiteral("select * from SP_AYLIK2(:p1) "), {QVariant()}).size(), 0);
    }
};

QTEST_GUILESS_MAIN(ProceduresTest)
#include "procedures_test.moc"
