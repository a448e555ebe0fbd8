// The four reports over a whole year of the demo company with a million trips over two years:
// Listele through the real window against fetching the same procedure's rows raw; the year
// procedures against the plain GROUP BY that gives the same numbers; the pivot laid out from
// ten thousand result rows.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "bench.h"
#include "seed.h"
#include "data/datamodules.h"
#include "data/fb.h"
#include "data/queryrecord.h"
#include "reports/aylikrapor.h"
#include "reports/activitylayout.h"
#include "reports/aylikrapor2.h"
#include "reports/faaliyet.h"
#include "reports/icmal.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"
#include "widgets/pivot/pivotgrid.h"
#include "widgets/pivot/pivottable.h"

namespace {

// Opens the database and makes it the one behind the global Frm_DataModule, which fetchRaw and the
// figures below read. It must outlive the windows, statements and transactions that use the
// connection, so each figure creates it first.
struct Module
{
    TFrm_DataModule module;
    explicit Module(const QString &file)
    {
        module.IBDatabase->open(file);
        Frm_DataModule = &module;
    }
    ~Module()
    {
        // The global is cleared only while it still points here, so a module that was set later is
        // left in place.
        module.IBDatabase->close();
        if (Frm_DataModule == &module)
            Frm_DataModule = nullptr;
    }
};

// Notes that a paint event reached the watched widget. The filter returns false so that the event
// goes on and the widget really paints.
struct PaintWatch : QObject
{
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The filter sees the event before the widget does, but the loop tests the flag only after
// processEvents returns, when the painting is done. update() asks for a paint even if nothing
// changed. The viewport must be visible, because a hidden widget gets no paint event and the loop
// would not end.
void waitForPaint(QWidget *viewport)
{
    PaintWatch watch;
    viewport->installEventFilter(&watch);
    viewport->update();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    viewport->removeEventFilter(&watch);
}

void waitUntilComplete(GridView *view)
{
    GridModel *model = view->gridModel();
    // Tested before the loop starts, because a model that is already complete may have no further
    // progress to signal, and then nothing would end the loop.
    if (!model->isComplete()) {
        QEventLoop loop;
        // The loop is the context object of the connection, so the connection goes away with it
        // and the lambda's reference to it cannot dangle.
        QObject::connect(model, &GridModel::completionProgress, &loop, [&](int, bool complete) {
            if (complete)
                loop.quit();
        });
        loop.exec();
    }
}

// The last calendar year, which the two years of demo trips cover whole.
int benchYear()
{
    return QDate::currentDate().year() - 1;
}

// A statement fetched to its end straight through the client; its row count.
qint64 fetchRaw(const QString &sql, const std::function<QVariant(const QString &)> &param)
{
    fb::Connection *c = Frm_DataModule->IBDatabase;
    fb::Transaction t(c);
    fb::Statement s(c, sql, fb::Statement::Parameters::Named, &t);
    // The statement's named parameters get their values from param, which is asked by name.
    s.setParameters(param);
    s.openCursor(&t);
    qint64 rows = 0;
    while (s.fetch())
        ++rows;
    t.commit();
    return rows;
}

// Takes a copy, so the caller's times keep their order. The list must not be empty; of five times
// this gives the third shortest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One report window as the program shows it (not modal, so that the figure drives it from
// here): how it lists, how to wait until the listed rows are painted, and the raw fetch of
// the same statement.
struct ReportCase
{
    const char *name;
    std::function<QWidget *()> make;
    std::function<void(QWidget *)> setInputs;
    // The object name of the window's list button, by which listSeconds finds it.
    const char *listButton;
    // Returns only when the listed rows are on screen; the time it takes is part of the figure.
    std::function<void(QWidget *)> waitUntilShown;
    // The rows the window holds after listing, to be compared with the count from the raw fetch.
    std::function<qint64(QWidget *)> listedRows;
    // Must return as many rows as the window lists for the same inputs, or listing() throws.
    QString sql;
    std::function<QVariant(const QString &)> param;
};

// click() runs the button's handlers before it returns, and waitUntilShown then handles events
// until the rows are painted, so the time covers the query, the filling of the view and the first
// paint.
double listSeconds(const ReportCase &c, QWidget *w)
{
    QElapsedTimer t;
    t.start();
    w->findChild<QAbstractButton *>(QLatin1String(c.listButton))->click();
    c.waitUntilShown(w);
    return t.nsecsElapsed() / 1e9;
}

// Each report window is listed for a year and timed against the raw fetch of its statement, and
// the ratio of the two medians is reported. The activity window is then timed alone for one month,
// in seconds.
void listing()
{
    Module m(bench::databaseWithTrips(1000000));
    const int year = benchYear();
    const QDate first(year, 1, 1), last(year, 12, 31);
    // :p1 is the first day of the range and the other parameter, :p2, the last. Upper and lower
    // case are treated alike.
    auto dates = [=](const QString &name) -> QVariant {
        return name.compare(QLatin1String("P1"), Qt::CaseInsensitive) == 0 ? first : last;
    };
    auto theYear = [=](const QString &) -> QVariant { return year; };
    auto setDates = [=](QWidget *w) {
        auto *r = static_cast<DateRangeReport *>(w);
        r->Tbl_Sorgu->setValue(QStringLiteral("FTARIH"), first);
        r->Tbl_Sorgu->setValue(QStringLiteral("ETARIH"), last);
    };
    auto setYear = [=](QWidget *w) {
        auto *r = static_cast<YearReport *>(w);
        // The year is set between edit() and post(), so that the record is no longer being edited
        // when the list button is clicked.
        r->Tbl_Sorgu->edit();
        r->Tbl_Sorgu->setValue(QStringLiteral("YIL"), year);
        r->Tbl_Sorgu->post();
    };
    // All rows first, then a paint: a paint alone could come while the model is still filling, and
    // the time would leave out the rest of the rows.
    auto gridShown = [](GridView *view) {
        waitUntilComplete(view);
        waitForPaint(view->bandView(Band::Middle)->viewport());
    };
    // The activity report must stay first, since the month figure below takes it as cases[0]. The
    // last two windows list into the shared Tbl_Rapor of the data module, so their row counts are
    // read there and not from the window.
    const ReportCase cases[] = {
        {"faaliyet", [] { return new TFrm_Faaliyet; }, setDates, "cxButton5",
         [](QWidget *w) { waitForPaint(static_cast<TFrm_Faaliyet *>(w)->cxDBPivotGrid1->viewport()); },
         [](QWidget *w) { return qint64(static_cast<TFrm_Faaliyet *>(w)->cxDBPivotGrid1->table()->sourceRowCount()); },
         QStringLiteral("select * \nfrom SP_faaliyet(:p1,:p2)"), dates},
        {"icmal", [] { return new TFrm_Icmal; }, setDates, "cxButton5",
         [=](QWidget *w) { gridShown(static_cast<TFrm_Icmal *>(w)->cxGridDBBandedTableView1); },
         [](QWidget *w) { return qint64(static_cast<TFrm_Icmal *>(w)->Tbl_Rapor->rowCount()); },
         QStringLiteral("select * \nfrom SP_ICMAL(:p1,:p2)"), dates},
        {"aylik", [] { return new TFrm_AylikRapor; }, setYear, "cxButton1",
         [=](QWidget *w) { gridShown(static_cast<YearReport *>(w)->view()); },
         [](QWidget *) { return qint64(Frm_DataModule->Tbl_Rapor->rowCount()); },
         QStringLiteral("select * from SP_AYLIK(:p1) "), theYear},
        {"aylik2", [] { return new TFrm_AylikRapor2; }, setYear, "cxButton1",
         [=](QWidget *w) { gridShown(static_cast<YearReport *>(w)->view()); },
         [](QWidget *) { return qint64(Frm_DataModule->Tbl_Rapor->rowCount()); },
         QStringLiteral("select * from SP_AYLIK2(:p1) "), theYear},
    };
    for (const ReportCase &c : cases) {
        QWidget *w = c.make();
        w->show();
        // Lets the window handle the events of being shown before its inputs are set and the clock
        // starts.
        QApplication::processEvents();
        c.setInputs(w);
        listSeconds(c, w); // warms the server's cache for both
        std::vector<double> window, raw;
        qint64 rawRows = 0;
        // Window and raw fetch take turns, so a change in the machine's load touches both lists of
        // times.
        for (int i = 0; i < 5; ++i) {
            window.push_back(listSeconds(c, w));
            QElapsedTimer t;
            t.start();
            rawRows = fetchRaw(c.sql, c.param);
            raw.push_back(t.nsecsElapsed() / 1e9);
        }
        // Only the counts are compared here, not the contents. A ratio between different numbers
        // of rows would say nothing.
        const qint64 rows = c.listedRows(w);
        if (rows != rawRows)
            throw std::runtime_error(std::string(c.name) + ": the window and the raw fetch listed different rows");
        const std::string prefix = std::string("reports.") + c.name;
        // A limit of 1.2 lets the window take a fifth longer than the raw fetch: 0.6 s against 0.5
        // s just meets it.
        bench::report(prefix + ".list_year window / raw fetch, 1M trips", median(window) / median(raw), 1.2);
        bench::info(prefix + ".list_year rows", double(rows));
        bench::info(prefix + ".list_year window (s)", median(window));
        delete w;
    }

    // A month, the range the window opens with: from "Listele" until the pivot is painted.
    const QDate month = QDate::currentDate().addMonths(-1);
    // The whole month before the current one. On 15 March, month is 15 February, monthFirst is 1
    // February, and one month on less one day gives the last day of February, whatever its length.
    const QDate monthFirst(month.year(), month.month(), 1);
    auto *w = new TFrm_Faaliyet;
    w->show();
    QApplication::processEvents();
    w->Tbl_Sorgu->setValue(QStringLiteral("FTARIH"), monthFirst);
    w->Tbl_Sorgu->setValue(QStringLiteral("ETARIH"), monthFirst.addMonths(1).addDays(-1));
    // Only the button, the wait and the row count of this case are used. Its setInputs would put
    // the whole year back.
    const ReportCase &faaliyet = cases[0];
    // Not timed: it warms the caches for this range, as the first listing of each year case does.
    listSeconds(faaliyet, w);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(listSeconds(faaliyet, w));
    // An empty pivot would paint quickly and meet the limit without showing anything.
    if (faaliyet.listedRows(w) == 0)
        throw std::runtime_error("faaliyet: a month listed no rows");
    bench::report("reports.faaliyet.list_month first painted, 1M trips (s)", median(times), 0.5);
    delete w;
}

// The year procedures against the plain GROUP BY over the same trips; both must give the same
// numbers, crew chief by crew chief, before their times mean anything.
void yearProcedures()
{
    Module m(bench::databaseWithTrips(1000000));
    const int year = benchYear();
    const QDate first(year, 1, 1), last(year, 12, 31);
    // Twelve select items, one per month, each ending in a comma so that the total can follow. For
    // month 3 and the value prim the item sums prim over trips dated in March and 0 over the
    // others. With the value 1 the same sum counts trips.
    auto months = [](const QString &value) {
        QString s;
        for (int month = 1; month <= 12; ++month)
            s += QStringLiteral("coalesce(sum(iif(extract(month from tarih) = %1, %2, 0)), 0), ")
                     .arg(month)
                     .arg(value);
        return s;
    };
    // Both statements must give the same 14 columns in the same order: the crew chief, twelve
    // months and the total.
    struct Pair
    {
        const char *name;
        QString procedure, groupBy;
    } pairs[] = {
        {"sp_aylik", QStringLiteral("select * from SP_AYLIK(:p1)"),
         QStringLiteral("select coalesce(ekip_basi, ''), ") + months(QStringLiteral("prim"))
             + QStringLiteral("coalesce(sum(prim), 0) from sefer where tarih between :d1 and :d2 "
                              "group by 1 order by 1")},
        {"sp_aylik2", QStringLiteral("select * from SP_AYLIK2(:p1)"),
         QStringLiteral("select coalesce(ekip_basi, ''), ") + months(QStringLiteral("1"))
             + QStringLiteral("count(*) from sefer where tarih between :d1 and :d2 group by 1 order by 1")},
    };
    for (const Pair &p : pairs) {
        fb::Connection *c = Frm_DataModule->IBDatabase;
        // Rows as text, the procedure's total row apart.
        auto rows = [&](const QString &sql, std::vector<QStringList> *out) {
            // A transaction of its own for each run, so each timed run includes its start and its
            // commit.
            fb::Transaction t(c);
            fb::Statement s(c, sql, fb::Statement::Parameters::Named, &t);
            // One function answers for both statements: P1 is the year the procedure takes, D1 and
            // D2 the first and last day for the GROUP BY.
            s.setParameters([&](const QString &name) -> QVariant {
                if (name == QLatin1String("P1"))
                    return year;
                return name == QLatin1String("D1") ? first : last;
            });
            s.openCursor(&t);
            while (s.fetch()) {
                // The timed runs pass null: the rows are fetched to the end, but no time goes into
                // turning them into text.
                if (!out)
                    continue;
                QStringList row;
                // The name, twelve months and the total make 14 fields.
                for (int f = 0; f < 14; ++f)
                    row << s.value(f).toString();
                // The procedure adds a total row whose name starts with dashes. The GROUP BY has
                // no such row, so it has to go before the lists are compared.
                if (!row.first().startsWith(QLatin1String("---")))
                    out->push_back(row);
            }
            t.commit();
        };
        std::vector<QStringList> a, b;
        rows(p.procedure, &a);
        rows(p.groupBy, &b);
        // Order counts as well as content. Two empty lists would be equal, so an empty result is
        // refused too.
        if (a != b || a.empty())
            throw std::runtime_error(std::string(p.name) + ": the procedure and the GROUP BY disagree");
        // The result keeps the order of the functions: t[0] is the procedure, t[1] the GROUP BY.
        const std::vector<double> t = bench::medianSecondsInTurns(
            7, {[&] { rows(p.procedure, nullptr); }, [&] { rows(p.groupBy, nullptr); }});
        bench::report(std::string("reports.") + p.name + " year / plain GROUP BY, 1M trips", t[0] / t[1], 1.2);
        bench::info(std::string("reports.") + p.name + " year (s)", t[0]);
    }
}

// The plain GROUP BY that states what the date-range procedures return: one row per foreman,
// address (its non-blank parts joined), dispatch for the summary, and kind, in Turkish order.
QString rangeGroupBy(bool sevk)
{
    // NULL becomes the empty text, so both fall into one group. The cast gives the text a fixed
    // character set and the Turkish collation, which decides both what counts as equal and the
    // order of the rows.
    const QString text = QStringLiteral("cast(coalesce(%1, '') as varchar(100) character set win1254) collate pxw_turk, ");
    // A blank part is trimmed to nothing, nullif makes it NULL, joining the comma to NULL gives
    // NULL, and coalesce drops it. The parts left each start with a comma and a space, and "from
    // 3" cuts the first pair: ", Üsküdar, İçerenköy" becomes "Üsküdar, İçerenköy". The positions
    // in GROUP BY and ORDER BY count the selected keys, so sevk brings a fourth.
    return QStringLiteral("select ") + text.arg(QStringLiteral("ekip_basi"))
           + QStringLiteral("cast(substring(coalesce(', ' || nullif(trim(semt), ''), '') "
                            "|| coalesce(', ' || nullif(trim(mahalle), ''), '') "
                            "|| coalesce(', ' || nullif(trim(cadde), ''), '') "
                            "|| coalesce(', ' || nullif(trim(sokak), ''), '') from 3) "
                            "as varchar(410) character set win1254) collate pxw_turk, ")
           + (sevk ? text.arg(QStringLiteral("sevk")) : QString()) + text.arg(QStringLiteral("cinsi"))
           + QStringLiteral("count(*), coalesce(sum(tonaj), 0), coalesce(sum(prim), 0) "
                            "from sefer where tarih between :p1 and :p2 ")
           + (sevk ? QStringLiteral("group by 1, 2, 3, 4 order by 1, 2, 3, 4")
                   : QStringLiteral("group by 1, 2, 3 order by 1, 2, 3"));
}

// The activity and summary procedures of a year against the plain GROUP BY, row for row, with
// trips added for the cases the demo data lacks; then their times against the year procedure
// over the same trips, which one grouped pass takes.
void rangeProcedures()
{
    Module m(bench::databaseWithTrips(1000000));
    fb::Connection *c = Frm_DataModule->IBDatabase;
    const int year = benchYear();
    const QDate first(year, 1, 1), last(year, 12, 31);
    // Shared by all statements of this figure: P1 and P2 are the range, and the remaining name,
    // P3, is the year for SP_AYLIK.
    auto param = [&](const QString &name) -> QVariant {
        if (name == QLatin1String("P1"))
            return first;
        return name == QLatin1String("P2") ? QVariant(last) : QVariant(year);
    };
    // The caller passes the transaction, so that the statements can see trips that it has inserted
    // but not committed.
    auto rows = [&](fb::Transaction *t, const QString &sql, std::vector<QStringList> *out) {
        fb::Statement s(c, sql, fb::Statement::Parameters::Named, t);
        s.setParameters(param);
        s.openCursor(t);
        while (s.fetch()) {
            if (!out)
                continue;
            QStringList row;
            // Takes as many fields as the statement returns, so a column too many or too few on
            // one side also makes the lists differ.
            for (int f = 0; f < int(s.fields().size()); ++f)
                row << s.value(f).toString();
            out->push_back(row);
        }
    };
    // Checks both procedures inside the given transaction: without sevk the activity procedure,
    // with it the summary. It throws at the first difference.
    auto sameAsGroupBy = [&](fb::Transaction *t) {
        for (const bool sevk : {false, true}) {
            std::vector<QStringList> a, b;
            rows(t, sevk ? QStringLiteral("select * \nfrom SP_ICMAL(:p1,:p2)") : QStringLiteral("select * \nfrom SP_faaliyet(:p1,:p2)"), &a);
            rows(t, rangeGroupBy(sevk), &b);
            if (a != b || a.empty())
                throw std::runtime_error(sevk ? "sp_icmal: the procedure and the GROUP BY disagree"
                                              : "sp_faaliyet: the procedure and the GROUP BY disagree");
        }
    };
    {
        // The trips as generated, every text one of the lookup values.
        fb::Transaction t(c);
        sameAsGroupBy(&t);
        t.commit();
    }
    {
        // NULL, empty and blank texts, Turkish letters, one address in one part or two, and a
        // foreman in two addresses, texts no lookup table holds; rolled back afterwards.
        fb::Transaction t(c);
        // 40 days after 1 January is 10 February, well inside the year that the procedures are
        // asked for.
        const QString date = first.addDays(40).toString(Qt::ISODate);
        // Each text holds eight values, from ekip_basi to tonaj in the order of the insert below;
        // prim is 1.5 throughout. The first two trips have only empty keys and belong in one
        // group. The third and fourth both give the address "Kadıköy, Moda", once from semt alone
        // and once from two parts with blanks to trim, so they make one row of 2 trips, tonaj 5
        // and prim 3.
        const char *trips[] = {
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "'', '', '', '  ', '', '', '', 1",
            "'Çağrı Işık', 'Kadıköy, Moda', NULL, NULL, NULL, 'Kum', 'Mikser', 2",
            "'Çağrı Işık', 'Kadıköy', ' Moda ', '', NULL, 'Kum', 'Mikser', 3",
            "'Çağrı Işık', 'Üsküdar', 'İçerenköy', 'Ihlamur', 'Şair', 'Çakıl', 'Pompalı', 4",
            "'Cem Ünal', 'ığdır', NULL, NULL, NULL, 'Kireç', '', 5",
            "'Abdurrahman Abdurrahmanoğlu Karamustafapaşa Büyükçekmeceli', 'Şişli', NULL, NULL, NULL, 'Kum', 'Mikser', 6",
        };
        // Still fits a 32-bit int, which ends at 2147483647.
        int id = 2000000000;
        for (const char *trip : trips) {
            // The id fills %1 first. The date and the values then go in with a single arg call, so
            // that nothing inside one text is taken for a place marker of the next.
            fb::Statement s(c, QStringLiteral("insert into sefer (id, tarih, ekip_basi, semt, mahalle, cadde, "
                                              "sokak, cinsi, sevk, tonaj, prim) values (%1, '%2', %3, 1.5)")
                                   .arg(id++).arg(date, QString::fromUtf8(trip)),
                            fb::Statement::Parameters::Named, &t);
            s.execute(&t);
        }
        // In the same transaction, which sees its own uncommitted inserts.
        sameAsGroupBy(&t);
        // A text longer than every value of its lookup table makes the procedure group again
        // at the declared widths: what such a year costs.
        QElapsedTimer timer;
        // Timed before the rollback, while the trip with the long foreman name is still there.
        timer.start();
        rows(&t, QStringLiteral("select * \nfrom SP_ICMAL(:p1,:p2)"), nullptr);
        bench::info("reports.sp_icmal year, a text longer than its lookup values (s)", timer.nsecsElapsed() / 1e9);
        // databaseWithTrips hands the same file to the other figures that ask for this many trips,
        // so the added ones must not stay in it.
        t.rollback();
    }
    auto run = [&](const QString &sql) {
        // sql is copied because the returned function outlives the argument of run. The rest is
        // taken by reference and lives until the end of rangeProcedures, after the last timed run.
        return [&, sql] {
            fb::Transaction t(c);
            rows(&t, sql, nullptr);
            t.commit();
        };
    };
    // t[0] is the activity, t[1] the summary and t[2] the year procedure, which serves as the
    // yardstick for both.
    const std::vector<double> t = bench::medianSecondsInTurns(
        5, {run(QStringLiteral("select * \nfrom SP_faaliyet(:p1,:p2)")), run(QStringLiteral("select * \nfrom SP_ICMAL(:p1,:p2)")),
            run(QStringLiteral("select * from SP_AYLIK(:p3)"))});
    bench::report("reports.sp_faaliyet year / sp_aylik year, 1M trips", t[0] / t[2], 1.3);
    bench::report("reports.sp_icmal year / sp_aylik year, 1M trips", t[1] / t[2], 1.3);
    bench::info("reports.sp_faaliyet year (s)", t[0]);
    bench::info("reports.sp_icmal year (s)", t[1]);
    bench::info("reports.sp_aylik year (s)", t[2]);
}

// The activity's other layouts over a year: each statement against the plain GROUP BY of its
// keys, row for row, then its time against the year procedure over the same trips.
void activityLayouts()
{
    Module m(bench::databaseWithTrips(1000000));
    fb::Connection *c = Frm_DataModule->IBDatabase;
    const int year = benchYear();
    const QDate first(year, 1, 1), last(year, 12, 31);
    // As in the range figure: P1 and P2 are the range, and P3 is the year for SP_AYLIK.
    auto param = [&](const QString &name) -> QVariant {
        if (name == QLatin1String("P1"))
            return first;
        return name == QLatin1String("P2") ? QVariant(last) : QVariant(year);
    };
    // Rows as texts; a month key of the plain statement (yyyymm) as the layout shows it.
    auto rows = [&](const QString &sql, std::vector<QStringList> *out, int monthField = -1) {
        fb::Transaction t(c);
        fb::Statement s(c, sql, fb::Statement::Parameters::Named, &t);
        s.setParameters(param);
        s.openCursor(&t);
        while (s.fetch()) {
            if (!out)
                continue;
            QStringList row;
            for (int f = 0; f < int(s.fields().size()); ++f) {
                QString v = s.value(f).toString();
                // Turns 202403 into 2024-03. With the default of -1 no field matches and the texts
                // stay as fetched.
                if (f == monthField)
                    v = QStringLiteral("%1-%2").arg(v.left(4), v.mid(4));
                // Trailing blanks are cut on both sides of the comparison, so values that differ
                // only in padding count as the same.
                while (v.endsWith(QLatin1Char(' ')))
                    v.chop(1);
                row << v;
            }
            out->push_back(row);
        }
        t.commit();
    };
    // The SQL for one key column of a layout, written independently of activity::selectSql so that
    // the comparison means something. AY becomes one number that sorts by time: March 2024 is 2024
    // * 100 + 3 = 202403.
    auto plain = [](const QString &column) {
        if (column == QLatin1String("AY"))
            return QStringLiteral("extract(year from tarih) * 100 + extract(month from tarih)");
        if (column == QLatin1String("ADRES"))
            return QStringLiteral("cast(substring(coalesce(', ' || nullif(trim(semt), ''), '') "
                                  "|| coalesce(', ' || nullif(trim(mahalle), ''), '') "
                                  "|| coalesce(', ' || nullif(trim(cadde), ''), '') "
                                  "|| coalesce(', ' || nullif(trim(sokak), ''), '') from 3) "
                                  "as varchar(410) character set win1254) collate pxw_turk");
        // FORMEN is stored as ekip_basi; the other keys have the column's own name in lower case.
        const QString stored = column == QLatin1String("FORMEN") ? QStringLiteral("ekip_basi") : column.toLower();
        return QStringLiteral("cast(coalesce(%1, '') as varchar(100) character set win1254) collate pxw_turk").arg(stored);
    };
    const auto aylik = [&] { rows(QStringLiteral("select * from SP_AYLIK(:p3)"), nullptr); };
    // As the window lists a layout: the lookups' widths first, then the statement at them, at
    // the declared widths again when a trip holds a longer text.
    int retried = 0;
    const auto listLayout = [&](const activity::Layout &layout, std::vector<QStringList> *out) {
        QString sql;
        {
            // The widths are read in a short transaction of their own, which ends before the
            // listing starts. As this is part of listLayout, it counts in the timed runs.
            fb::Transaction t(c);
            sql = activity::selectSql(layout, activity::lookupWidths(c, &t));
            t.commit();
        }
        // Only the error for a text that is too long leads to a second try; any other goes on to
        // the caller. The error may come after some rows were fetched, so out is emptied first, or
        // those rows would appear twice.
        try {
            rows(sql, out);
        } catch (const fb::Error &e) {
            if (!activity::isTextTooLong(e))
                throw;
            ++retried;
            if (out)
                out->clear();
            rows(activity::selectSql(layout), out);
        }
    };
    for (const activity::Rows r : activity::rowChoices())
        for (const activity::Columns col : activity::columnChoices()) {
            const activity::Layout layout{r, col};
            // Leaves out the default layout and those with the same key on both axes.
            if (layout.isDefault() || activity::sameKey(r, col))
                continue;
            // Row keys first, then the column key if there is one. The order matters: it sets the
            // columns and the sorting of the plain statement, and both must match those of the
            // layout for the lists to be equal.
            QStringList keys = activity::rowColumns(r);
            if (col != activity::Columns::Yok)
                keys << activity::columnColumn(col);
            QStringList items, positions;
            // The number is taken before the list grows, so the keys get 1, 2, 3. Three keys end
            // in "group by 1, 2, 3 order by 1, 2, 3".
            for (const QString &k : std::as_const(keys)) {
                items << plain(k);
                positions << QString::number(positions.size() + 1);
            }
            const QString groupBy = QStringLiteral("select %1, count(*), coalesce(sum(tonaj), 0), coalesce(sum(prim), 0) "
                                                   "from sefer where tarih between :p1 and :p2 group by %2 order by %2")
                                        .arg(items.join(QStringLiteral(", ")), positions.join(QStringLiteral(", ")));
            const std::string name = "reports.activity "
                                     + (activity::caption(r) + QStringLiteral(" × ") + activity::caption(col)).toStdString();
            std::vector<QStringList> a, b;
            // Counted afresh for each layout: one listing for the check and three timed ones, so
            // the figure printed below lies between 0 and 4.
            retried = 0;
            listLayout(layout, &a);
            // indexOf gives -1 for a layout without a month key, which is what rows takes for "no
            // month field".
            rows(groupBy, &b, int(keys.indexOf(QStringLiteral("AY"))));
            if (a != b || a.empty())
                throw std::runtime_error(name + ": the layout and the GROUP BY disagree");
            // Where the narrow attempt fails, the time holds both the failed attempt and the
            // second one, as the user would wait for both.
            const std::vector<double> t =
                bench::medianSecondsInTurns(3, {[&] { listLayout(layout, nullptr); }, aylik});
            bench::report(name + " year / sp_aylik year, 1M trips", t[0] / t[1], 1.3);
            bench::info(name + " year (s)", t[0]);
            bench::info(name + " rows", double(a.size()));
            bench::info(name + " lists again at declared widths (times)", double(retried));
            // What a year costs a company whose trips hold a foreman longer than its list's:
            // the declared widths after the narrow attempt failed.
            if (r == activity::Rows::FormenAdres)
                bench::info(name + " year at declared widths (s)",
                            bench::medianSeconds(3, [&] { rows(activity::selectSql(layout), nullptr); }));
        }
}

// The activity pivot of ten thousand result rows, from the model's reset to the layout.
void pivotLayout()
{
    const int rows = 10000;
    QStandardItemModel model(rows, 6);
    // The pivot's fields below refer to the columns by these labels in .field, so the two must
    // stay the same.
    model.setHorizontalHeaderLabels({"FORMEN", "ADRES", "CINSI", "SEFER", "TONAJ", "PRIM"});
    for (int r = 0; r < rows; ++r) {
        model.setData(model.index(r, 0), QStringLiteral("Formen %1").arg(r % 36));
        // 300 and 97 have no common factor, so the pair r % 300 and r % 97 repeats only after
        // 29,100 rows. Each of the 10,000 rows therefore has an address of its own, and the row
        // axis is as long as this data can make it.
        model.setData(model.index(r, 1), QStringLiteral("Semt %1, Mahalle %2, Cadde %3").arg(r % 30).arg(r % 97).arg(r % 300));
        model.setData(model.index(r, 2), QStringLiteral("Cinsi %1").arg(r % 25));
        model.setData(model.index(r, 3), 1 + r % 40);
        model.setData(model.index(r, 4), 14.5 + r % 300);
        model.setData(model.index(r, 5), 120.5 + r % 900);
    }
    PivotTable table;
    table.setFields({
        {.name = "FORMEN", .caption = "Formen (Şoför)", .field = "FORMEN", .area = PivotArea::Row},
        {.name = "ADRES", .caption = "Adres", .field = "ADRES", .area = PivotArea::Row},
        {.name = "CINSI", .caption = "Cinsi", .field = "CINSI", .area = PivotArea::Column},
        {.name = "SEFER", .caption = "Sefer", .field = "SEFER", .area = PivotArea::Data},
        {.name = "TONAJ", .caption = "Tonaj", .field = "TONAJ", .area = PivotArea::Data},
        {.name = "PRIM", .caption = "Prim Miktar", .field = "PRIM", .area = PivotArea::Data},
    });
    table.setSourceModel(&model);
    // The model is filled and attached beforehand, so the five runs time only the rebuild and the
    // expanding.
    const double seconds = bench::medianSeconds(5, [&] {
        table.rebuild();
        table.expandAll();
    });
    // Guards the figure against timing a table that stayed closed: there are only 36 foremen, but
    // 10,000 addresses below them, so an expanded table is far above 1000 lines.
    if (table.layout().lineCount(PivotAxis::Rows) < 1000)
        throw std::runtime_error("pivot: fewer lines than the rows make");
    bench::report("pivot.layout 10,000 result rows (s)", seconds, 0.2);
}

// The names are what the command line is matched against: of these five, "reports" selects four,
// and "layout" selects pivot.layout and reports.activity_layouts.
bench::Register r1("reports.list_year", listing);
bench::Register r2("reports.year_procedures", yearProcedures);
bench::Register r3("reports.range_procedures", rangeProcedures);
bench::Register r4("pivot.layout", pivotLayout);
bench::Register r5("reports.activity_layouts", activityLayouts);

} // namespace
