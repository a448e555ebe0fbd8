// The trip list at a million trips, through the real window: listing a month, every date and
// a document-number search against the raw fetch of the same statement; the first rows and
// the footers of an every-date listing; "Düzenle" at 1M against 1k; the memory of the rows.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "bench.h"
#include "seed.h"
#include "data/datamodules.h"
#include "data/queryrecord.h"
#include "trips/sefer.h"
#include "trips/seferler.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"

namespace {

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

// A trip list window on the module's database, shown as the program shows it (not modal, so
// that the figure drives it from here).
struct ListWindow
{
    TFrm_Seferler *w;
    GridView *view;

    ListWindow()
    {
        w = new TFrm_Seferler;
        w->resize(1280, 800);
        w->show();
        view = w->cxGridDBBandedTableView1;
        waitUntilComplete();
    }
    ~ListWindow() { delete w; }

    void setInputs(const QVariant &first, const QVariant &last, const QString &evrakNo)
    {
        w->Tbl_Sorgu->edit();
        w->Tbl_Sorgu->setValue(QStringLiteral("ftarih"), first);
        w->Tbl_Sorgu->setValue(QStringLiteral("etarih"), last);
        w->Tbl_Sorgu->setValue(QStringLiteral("evrak_no"), evrakNo);
        w->Tbl_Sorgu->post();
    }

    void click(const char *button) { w->findChild<QAbstractButton *>(QLatin1String(button))->click(); }

    void waitUntilComplete()
    {
        GridModel *model = view->gridModel();
        if (!model->isComplete()) {
            QEventLoop loop;
            QObject::connect(model, &GridModel::completionProgress, &loop, [&](int, bool complete) {
                if (complete)
                    loop.quit();
            });
            loop.exec();
        }
        waitForPaint();
    }

    void waitForPaint()
    {
        QWidget *viewport = view->bandView(Band::Middle)->viewport();
        PaintWatch watch;
        viewport->installEventFilter(&watch);
        viewport->update();
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        viewport->removeEventFilter(&watch);
    }

    // "Listele" until every row is in, the footers exact and painted.
    double listSeconds()
    {
        QElapsedTimer t;
        t.start();
        click("cxButton2");
        waitUntilComplete();
        return t.nsecsElapsed() / 1e9;
    }
};

// The statement the window ran, fetched to its end straight through the client.
double rawSeconds(Dataset *liste, const QVariant &first, const QVariant &last, const QString &evrakNo)
{
    fb::Connection *c = Frm_DataModule->IBDatabase;
    fb::Transaction t(c);
    QElapsedTimer timer;
    timer.start();
    fb::Statement s(c, liste->selectSql(), fb::Statement::Parameters::Named, &t);
    for (const QString &n : s.parameterNames()) {
        if (n == QLatin1String("FTARIH"))
            s.setParameter(n, first);
        else if (n == QLatin1String("ETARIH"))
            s.setParameter(n, last);
        else
            s.setParameter(n, QStringLiteral("%") + evrakNo + QStringLiteral("%"));
    }
    s.openCursor(&t);
    qint64 rows = 0;
    while (s.fetch())
        ++rows;
    const double seconds = timer.nsecsElapsed() / 1e9;
    t.commit();
    if (rows != liste->rowCount())
        throw std::runtime_error("the raw statement and the window listed different rows");
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Window and raw fetch in turns, so that both meet the same caches.
double listRatio(ListWindow &list, const QVariant &first, const QVariant &last, const QString &evrakNo,
                 int rounds)
{
    std::vector<double> window, raw;
    list.setInputs(first, last, evrakNo);
    list.listSeconds(); // warms the server's cache for both
    for (int i = 0; i < rounds; ++i) {
        window.push_back(list.listSeconds());
        raw.push_back(rawSeconds(list.w->Tbl_Liste, first, last, evrakNo));
    }
    return median(window) / median(raw);
}

qint64 heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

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
        module.IBDatabase->close();
        if (Frm_DataModule == &module)
            Frm_DataModule = nullptr;
    }
};

QDate lastMonthsFirstDay()
{
    const QDate d = QDate::currentDate().addMonths(-1);
    return QDate(d.year(), d.month(), 1);
}

void listing()
{
    Module m(bench::databaseWithTrips(1000000));
    ListWindow list;
    const auto [first, last] = TFrm_Seferler::monthOf(lastMonthsFirstDay());
    bench::report("seferler.list_month window / raw fetch, 1M trips", listRatio(list, first, last, {}, 7), 1.3);
    bench::info("seferler.list_month rows", list.w->Tbl_Liste->rowCount());
    bench::report("seferler.search_all_dates window / raw fetch, 1M trips",
                  listRatio(list, QVariant(), QVariant(), QStringLiteral("1234"), 3), 1.2);
    bench::info("seferler.search_all_dates rows", list.w->Tbl_Liste->rowCount());
}

// Every date: the first rows at once, the rest while the window keeps taking input.
void everyDate()
{
    Module m(bench::databaseWithTrips(1000000));
    ListWindow list;
    list.setInputs(QVariant(), QVariant(), QString());
    // Once through before the figures, so that the window meets a warm server cache.
    list.click("cxButton2");
    list.waitUntilComplete();
    const double raw = rawSeconds(list.w->Tbl_Liste, QVariant(), QVariant(), QString());
    list.w->Tbl_Liste->close();
    QApplication::processEvents();

    const qint64 heapBefore = heapBytes();
    double longestStall = 0;
    bool progressShown = false;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.nsecsElapsed() / 1e9);
        sinceTick.start();
        progressShown = progressShown || list.view->loadProgress()->isVisible();
    });

    QElapsedTimer t;
    t.start();
    list.click("cxButton2");
    list.waitForPaint();
    const double firstRows = t.nsecsElapsed() / 1e9;
    if (list.view->rowCount() == 0)
        throw std::runtime_error("no rows painted");
    sinceTick.start();
    ticker.start();
    list.waitUntilComplete();
    ticker.stop();
    const double all = t.nsecsElapsed() / 1e9;
    const qint64 heapAfter = heapBytes();

    bench::report("seferler.list_all_dates first rows painted, 1M trips (s)", firstRows, 0.5);
    bench::report("seferler.list_all_dates longest wait for input while rows arrive (s)", longestStall, 0.1);
    bench::info("seferler.list_all_dates every row in, footers exact (s)", all);
    bench::info("seferler.list_all_dates raw fetch of the same statement (s)", raw);
    bench::info("seferler.list_all_dates progress shown", progressShown ? 1 : 0);

    // The footers against the database's own count and sums.
    fb::Connection *c = Frm_DataModule->IBDatabase;
    fb::Transaction tr(c);
    fb::Statement s(c, QStringLiteral("select count(*), sum(tonaj), sum(prim) from sefer"),
                    fb::Statement::Parameters::Named, &tr);
    s.openCursor(&tr);
    s.fetch();
    GridView *v = list.view;
    const double off = std::abs(v->summaryValue(v->column("cxGridDBBandedTableView1TARIH")).toDouble() - s.value(0).toDouble())
                       + std::abs(v->summaryValue(v->column("cxGridDBBandedTableView1TONAJ")).toDouble() - s.value(1).toDouble())
                       + std::abs(v->summaryValue(v->column("cxGridDBBandedTableView1PRIM")).toDouble() - s.value(2).toDouble());
    s.closeCursor();
    tr.commit();
    bench::report("seferler.list_all_dates footers off the database's count and sums", off, 1e-6);

    Dataset *liste = list.w->Tbl_Liste;
    qint64 textBytes = 0;
    for (int r = 0; r < liste->rowCount(); ++r)
        for (int f = 0; f < liste->fieldCount(); ++f)
            if (liste->fieldType(f) == fb::FieldType::Text)
                textBytes += fb::text::encode(liste->valueAt(r, f).toString()).size();
    const double budget = 2.0 * double(textBytes) + 64.0 * liste->rowCount();
    const double used = double(heapAfter - heapBefore);
    bench::report("seferler.memory_all_dates listed rows / (2 x text + 64 B per trip), 1M trips", used / budget, 1);
    bench::info("seferler.memory_all_dates bytes per trip", used / liste->rowCount(), " B");
}

// "Düzenle" until the trip form shows; the two sizes in turns.
void editAtScale()
{
    struct Side
    {
        std::unique_ptr<Module> module;
        std::unique_ptr<ListWindow> list;
        std::vector<double> times;
    } sides[2];
    const qint64 sizes[2] = {1000, 1000000};
    for (int i = 0; i < 2; ++i) {
        sides[i].module = std::make_unique<Module>(bench::databaseWithTrips(sizes[i]));
        sides[i].list = std::make_unique<ListWindow>();
        // Last month: its trips lie far into the table at the larger size.
        const auto [first, last] = TFrm_Seferler::monthOf(lastMonthsFirstDay());
        sides[i].list->setInputs(first, last, QString());
        sides[i].list->listSeconds();
    }
    for (int round = 0; round < 12; ++round) {
        for (Side &side : sides) {
            Frm_DataModule = &side.module->module;
            GridView *view = side.list->view;
            view->setCurrentSourceRow(view->sourceRow(std::min(view->rowCount() - 1, 3 * round)));
            double shownAfter = -1;
            QElapsedTimer t;
            QTimer::singleShot(0, [&] {
                auto *form = qobject_cast<TFrm_Sefer *>(QApplication::activeModalWidget());
                if (!form)
                    return;
                shownAfter = t.nsecsElapsed() / 1e9;
                form->findChild<QAbstractButton *>(QStringLiteral("cxButton2"))->click();
            });
            t.start();
            side.list->click("cxButton25");
            if (shownAfter < 0)
                throw std::runtime_error("the trip form did not open");
            // The first round opens the trip and lookup datasets, once per run.
            if (round > 0)
                side.times.push_back(shownAfter);
            // The list was read again after the form; the next round starts from a quiet window.
            side.list->waitUntilComplete();
        }
    }
    const double small = median(sides[0].times), large = median(sides[1].times);
    bench::report("seferler.edit_until_form_shown 1M / 1k trips", large / small, 2);
    bench::info("seferler.edit_until_form_shown at 1M trips", large * 1000, " ms");
    for (Side &side : sides) {
        Frm_DataModule = &side.module->module;
        side.list.reset();
        side.module.reset();
    }
}

bench::Register r1("seferler.month_and_search", listing);
bench::Register r2("seferler.all_dates", everyDate);
bench::Register r3("seferler.edit", editAtScale);

} // namespace
