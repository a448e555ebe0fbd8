// The bulk trip entry over a million trips: the window must open at once, a trip entered and
// saved must not feel the size of the table, the footer must be exact without fetching every
// row, and the trips held must stay within the dataset's memory figure.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "bench.h"
#include "seed.h"
#include "data/datamodules.h"
#include "data/fb.h"
#include "trips/toplusefer.h"
#include "widgets/columns/gridcolumn.h"
#include "widgets/grid/gridview.h"

namespace {

GridView *gridOf(TFrm_TopluSefer *f)
{
    return f->cxGridDBBandedTableView1;
}

QWidget *rowsViewport(TFrm_TopluSefer *f)
{
    return gridOf(f)->bandView(Band::Middle)->viewport();
}

// Notes the first paint of the window's rows, wherever in the opening it comes.
struct FirstRowsPainted : QObject
{
    bool painted = false;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || painted)
            return false;
        auto *w = qobject_cast<QWidget *>(o);
        auto *f = w ? qobject_cast<TFrm_TopluSefer *>(w->window()) : nullptr;
        if (f && f->cxGridDBBandedTableView1 && w == rowsViewport(f) && gridOf(f)->rowCount() > 0)
            painted = true;
        return false;
    }
};

void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void waitForRows(TFrm_TopluSefer *f)
{
    FirstRowsPainted watch;
    qApp->installEventFilter(&watch);
    rowsViewport(f)->update();
    waitUntil([&] { return watch.painted; });
    qApp->removeEventFilter(&watch);
}

void press(const char *button)
{
    auto *f = qobject_cast<TFrm_TopluSefer *>(QApplication::activeModalWidget());
    auto *b = f ? f->findChild<QAbstractButton *>(QLatin1String(button)) : nullptr;
    if (!b)
        throw std::runtime_error(std::string("no button ") + button);
    b->click();
}

void type(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *w = QApplication::focusWidget();
        if (!w)
            throw std::runtime_error("nothing has the focus");
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &up);
    }
}

TFrm_TopluSefer *window()
{
    auto *f = qobject_cast<TFrm_TopluSefer *>(QApplication::activeModalWidget());
    if (!f)
        throw std::runtime_error("the bulk trip entry did not open");
    return f;
}

// Runs `act` on the open window; the window must be gone when it returns.
void withWindow(const std::function<void(TFrm_TopluSefer *)> &act)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        TFrm_TopluSefer *f = window();
        ran = true;
        act(f);
    });
    openTopluSefer();
    if (!ran || Frm_TopluSefer)
        throw std::runtime_error("the bulk trip entry did not run its steps");
}

// Opening with the trip dataset closed, as after start-up, until the first rows are painted.
double openSeconds()
{
    Frm_DataModule->Tbl_Sefer->close();
    QElapsedTimer t;
    double seconds = 0;
    t.start();
    withWindow([&](TFrm_TopluSefer *f) {
        waitForRows(f);
        seconds = t.nsecsElapsed() / 1e9;
        press("cxButton2");
    });
    return seconds;
}

// "Sefer Ekle", a document number typed into the new row, "Kaydet" until the window is gone.
double entrySeconds(int n)
{
    QElapsedTimer t;
    withWindow([&](TFrm_TopluSefer *f) {
        waitForRows(f);
        t.start();
        press("cxButton1");
        type(QStringLiteral("B-%1").arg(n));
        press("btn_kaydet");
    });
    return t.nsecsElapsed() / 1e9;
}

void open1M()
{
    const QString file = bench::databaseWithTrips(1000000);
    TFrm_DataModule m;
    Frm_DataModule = &m;
    m.IBDatabase->open(file);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(openSeconds());
    bench::info("toplusefer.open first (lookups and trips opened) 1M trips", times.front(), " s");
    std::sort(times.begin(), times.end());
    bench::report("toplusefer.open to first rows painted, 1M trips (s)", times[times.size() / 2], 0.5);

    // The footer, counted by the database in key slices while the window stays answerable,
    // then exact through every row added, copied and deleted before saving.
    withWindow([&](TFrm_TopluSefer *f) {
        waitForRows(f);
        GridView *g = gridOf(f);
        GridColumn *tarih = g->column(QStringLiteral("cxGridDBBandedTableView1TARIH"));
        QElapsedTimer t;
        t.start();
        waitUntil([&] { return !g->summaryText(tarih).isEmpty(); });
        bench::info("toplusefer.footer counted, 1M trips", t.nsecsElapsed() / 1e9, " s");
        const auto footerCount = [&] { return g->summaryText(tarih).remove(QLatin1Char('.')).toLongLong(); };
        const auto tableCount = [&] {
            fb::Statement count(m.IBDatabase, QStringLiteral("select count(*) from sefer"),
                                fb::Statement::Parameters::Named, m.Tr_Edit);
            count.openCursor(m.Tr_Edit);
            count.fetch();
            const qint64 n = count.value(0).toLongLong();
            count.closeCursor();
            return n;
        };
        const qint64 stored = footerCount(), storedInTable = tableCount();
        press("cxButton1");
        press("cxButton36");
        press("cxButton1");
        const qint64 added = footerCount(), addedInTable = tableCount();
        if (stored != storedInTable || added != addedInTable || added != stored + 3)
            throw std::runtime_error(QStringLiteral("the footer counts %1 trips of %2 at first, %3 of %4 after "
                                                    "three new rows (\"%5\")")
                                         .arg(stored).arg(storedInTable).arg(added).arg(addedInTable)
                                         .arg(g->summaryText(tarih)).toStdString());
        bench::info("toplusefer.rows fetched for the footer, 1M trips", m.Tbl_Sefer->rowCount(), "");
        press("cxButton2");
    });

    // Memory of the trips held after a clerk's session: scrolled some way down, trips added.
    withWindow([&](TFrm_TopluSefer *f) {
        waitForRows(f);
        QScrollBar *bar = gridOf(f)->bandView(Band::Middle)->verticalScrollBar();
        for (int i = 0; i < 50; ++i) {
            bar->setValue(bar->maximum());
            QApplication::processEvents();
        }
        for (int i = 0; i < 10; ++i) {
            press("cxButton1");
            type(QStringLiteral("M-%1").arg(i));
        }
        Dataset *ds = m.Tbl_Sefer;
        qint64 textBytes = 0;
        for (int r = 0; r < ds->rowCount(); ++r)
            for (int c = 0; c < ds->fieldCount(); ++c)
                if (ds->fieldType(c) == fb::FieldType::Text)
                    textBytes += fb::text::encode(ds->valueAt(r, c).toString()).size();
        const double budget = 2.0 * double(textBytes) + 64.0 * ds->rowCount();
        bench::report("toplusefer.memory of the trips held / (2 x text + 64 B per trip)",
                      double(ds->memoryBytes()) / budget, 1);
        bench::info("toplusefer.trips held after scrolling 50 pages and 10 new, 1M trips", ds->rowCount(), "");
        press("cxButton2");
    });
    Frm_DataModule = nullptr;
    m.IBDatabase->close();
}

// Median seconds per entry at each size, taken in turns so that both meet the same disk.
void entryAtScale()
{
    const QString smallFile = bench::databaseWithTrips(1000);
    const QString largeFile = bench::databaseWithTrips(1000000);
    TFrm_DataModule small, large;
    small.IBDatabase->open(smallFile);
    large.IBDatabase->open(largeFile);
    TFrm_DataModule *modules[2] = {&small, &large};
    std::vector<double> times[2];
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 2; ++i) {
            Frm_DataModule = modules[i];
            const double s = entrySeconds(round);
            // The first round also opens the trip and lookup datasets.
            if (round > 0)
                times[i].push_back(s);
        }
    }
    Frm_DataModule = nullptr;
    small.IBDatabase->close();
    large.IBDatabase->close();
    for (auto &t : times)
        std::sort(t.begin(), t.end());
    const double s1k = times[0][times[0].size() / 2], s1m = times[1][times[1].size() / 2];
    bench::report("toplusefer.add_type_save 1M / 1k trips", s1m / s1k, 2);
    bench::info("toplusefer.add_type_save at 1M trips", s1m * 1000, " ms");
    bench::info("toplusefer.add_type_save at 1k trips", s1k * 1000, " ms");
}

bench::Register r1("toplusefer.open", open1M);
bench::Register r2("toplusefer.add_type_save", entryAtScale);

} // namespace
