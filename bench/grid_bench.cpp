// The grid over a million synthetic trips: opening, a header-click sort of a text column,
// and a filter-row keystroke with its footers.

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <memory>

#include "bench.h"
#include "../tests/widgets/testmodels.h"
#include "widgets/grid/gridheader.h"
#include "widgets/grid/gridview.h"

namespace {

// Each figure builds its own grid over a million rows, acts on it as a user would, and stops the
// clock only once the middle band has been painted again. OpenGrid does the set-up and times it,
// and the figures then scroll, click headers or type into the filter row. Everything runs on the
// calling thread, with waitForPaint turning the event loop until the paint has been delivered.
constexpr int kRows = 1'000'000;

// Members left out keep the defaults of ColumnSpec, and those given must stay in its order of
// declaration, as designated initialisers require. The figures look up SEMT, ACIKLAMA, TONAJ and
// CADDE by name, so renaming one here means changing it there too.
QList<ColumnSpec> tripColumns()
{
    return {
        {.name = "ID", .caption = "No", .sourceColumn = TripModel::Id,
         .kind = ColumnKind::PlainNumber, .band = Band::Left, .width = 70,
         .summary = Summary::Count},
        {.name = "TARIH", .caption = "Tarih", .sourceColumn = TripModel::Tarih,
         .kind = ColumnKind::Date, .band = Band::Left, .width = 80},
        {.name = "SAAT", .caption = "Saat", .sourceColumn = TripModel::Saat,
         .kind = ColumnKind::Time, .width = 50},
        {.name = "SEMT", .caption = "Semt", .sourceColumn = TripModel::Semt, .width = 110},
        {.name = "CADDE", .caption = "Cadde", .sourceColumn = TripModel::Cadde, .width = 150},
        {.name = "CINSI", .caption = "Cinsi", .sourceColumn = TripModel::Cinsi, .width = 100},
        {.name = "TONAJ", .caption = "Tonaj", .sourceColumn = TripModel::Tonaj,
         .kind = ColumnKind::NumberPattern, .width = 80, .summary = Summary::Sum,
         .pattern = "#,##0.00"},
        {.name = "ACIKLAMA", .caption = "Açıklama", .sourceColumn = TripModel::Aciklama,
         .width = 200},
        {.name = "FIYAT", .caption = "Fiyat", .sourceColumn = TripModel::Fiyat,
         .kind = ColumnKind::NumberPattern, .band = Band::Right, .width = 90,
         .summary = Summary::Sum, .pattern = ",0.00 ;-,0.00 "},
    };
}

// sendEvent delivers at once and does not take ownership, so the events can live on the stack and
// the key has been handled when this returns.
void key(QWidget *w, int code, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// The filter sees the event before the viewport does. It only notes the paint and returns false,
// so that the painting itself still goes ahead.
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

// The update() asks for a paint even when nothing has changed, without which the loop could wait
// for ever. The viewport must be visible, since Qt ignores update() on a hidden widget. The paint
// is complete when the loop ends, because processEvents returns only after delivering it.
void waitForPaint(QWidget *viewport)
{
    PaintWatch watch;
    viewport->installEventFilter(&watch);
    viewport->update();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    viewport->removeEventFilter(&watch);
}

// The model is declared before the grid, so it is built before the timer starts and is destroyed
// after the grid that points to it. openSeconds thus leaves out making the model.
struct OpenGrid
{
    TripModel model{kRows};
    std::unique_ptr<GridView> grid;
    double openSeconds = 0;

    OpenGrid()
    {
        QElapsedTimer t;
        t.start();
        grid = std::make_unique<GridView>();
        grid->setColumns(tripColumns());
        grid->setModel(&model);
        grid->setFilterRowVisible(true);
        grid->setFooterVisible(true);
        grid->setBandSeparators(true);
        grid->resize(1000, 600);
        grid->show();
        waitForPaint(grid->bandView(Band::Middle)->viewport());
        openSeconds = t.nsecsElapsed() / 1e9;
    }
};

bench::Register open("grid open 1M rows", [] {
    OpenGrid g;
    bench::report("grid open-to-first-paint, 1M rows (s)", g.openSeconds, 0.5);
    QScrollBar *bar = g.grid->bandView(Band::Middle)->verticalScrollBar();
    const double scroll = bench::medianSeconds(9, [&] {
        // Jumps far enough that no row of the last screen is still in view: with a page step of 20
        // it moves 19,940 units. The scroll bar itself stops the value at its maximum.
        bar->setValue(bar->value() + bar->pageStep() * 997);
        waitForPaint(g.grid->bandView(Band::Middle)->viewport());
    });
    bench::info("grid scroll and repaint, 1M rows (s)", scroll);
});

bench::Register sort("grid sort 1M rows", [] {
    OpenGrid g;
    GridHeader *header = g.grid->header(Band::Middle);
    QElapsedTimer t;
    t.start();
    // Emits the signal a click would cause, without going through mouse events. The section is the
    // column's index in the header.
    emit header->sectionClicked(g.grid->column("SEMT")->index());
    waitForPaint(g.grid->bandView(Band::Middle)->viewport());
    bench::report("grid header-click sort of a text column, 1M rows (s)", t.nsecsElapsed() / 1e9, 1.5);

    // The second sort starts from the order the first one left, on the same grid.
    t.start();
    emit header->sectionClicked(g.grid->column("ACIKLAMA")->index());
    waitForPaint(g.grid->bandView(Band::Middle)->viewport());
    bench::info("grid sort of a text column with 100,000 distinct values, 1M rows (s)",
                t.nsecsElapsed() / 1e9);
});

bench::Register filter("grid filter 1M rows", [] {
    OpenGrid g;
    // Found by object name; the filter row has been made visible by OpenGrid.
    QLineEdit *edit = g.grid->findChild<QLineEdit *>("filter_CADDE");
    edit->setFocus();
    // The first keystroke builds the column's folded texts once; the figure is the typing.
    const QString typed = QStringLiteral("ca");
    std::vector<double> times;
    auto keystroke = [&](const QString &text) {
        QElapsedTimer t;
        t.start();
        key(edit, Qt::Key_unknown, text);
        // The text is dropped; asking for it inside the clock puts the cost of the total into the
        // figure.
        g.grid->summaryText(g.grid->column("TONAJ"));
        waitForPaint(g.grid->bandView(Band::Middle)->viewport());
        times.push_back(t.nsecsElapsed() / 1e9);
    };
    // A round types "c" and "a" and then deletes both, so each round starts from an empty filter.
    // Three rounds give 12 times, and times[6] after sorting is the upper of the two middle ones.
    for (int round = 0; round < 3; ++round) {
        for (const QChar c : typed)
            keystroke(QString(c));
        for (int i = 0; i < typed.size(); ++i) {
            QElapsedTimer t;
            t.start();
            key(edit, Qt::Key_Backspace, QString());
            waitForPaint(g.grid->bandView(Band::Middle)->viewport());
            times.push_back(t.nsecsElapsed() / 1e9);
        }
    }
    // Must be taken before the sort, which loses the order in which the keys were pressed.
    const double first = times.front();
    std::sort(times.begin(), times.end());
    bench::report("grid filter-row keystroke with footers, 1M rows, median (s)",
                  times[times.size() / 2], 0.1);
    bench::info("grid first filter keystroke of a column, 1M rows (s)", first);
});

} // namespace
