// The grid layout file (Ayarlar\Seferler) as anyone may have edited it: restoring it never
// harms the grid, and a layout once restored is saved and restored again unchanged.

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "fuzz.h"
#include "widgets/columns/gridcolumn.h"
#include "widgets/grid/gridview.h"

namespace {

// Feeds the input to GridView as a layout file and, if it is accepted, checks that the layout is
// stable. The first grid restores the input and saves it, then a second grid restores that save
// and saves again, and the two saved files must match byte for byte. Both grids get the same
// columns and share one static model, and the three files lie in one temporary folder per process.
QString scratch(const char *name)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kalvora-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/kalvora-fuzz-XXXXXX"));
    return dir.filePath(QLatin1String(name));
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStandardItemModel *model()
{
    static QStandardItemModel *m = [] {
        auto *model = new QStandardItemModel(3, 3);
        model->setHorizontalHeaderLabels({QStringLiteral("EVRAKNO"), QStringLiteral("TONAJ"), QStringLiteral("TARIH")});
        // The first column runs down (A3, A2, A1) while numbers and dates run up, so sorting by it
        // reverses the rows.
        for (int r = 0; r < 3; ++r) {
            model->setData(model->index(r, 0), QStringLiteral("A%1").arg(3 - r));
            model->setData(model->index(r, 1), 1.5 * r);
            model->setData(model->index(r, 2), QDate(2024, 1, 1 + r));
        }
        return model;
    }();
    return m;
}

void makeGrid(GridView &grid)
{
    // The columns span different bands, so restoring works on more than one group.
    grid.setColumns({ColumnSpec{.name = QStringLiteral("EVRAKNO"), .field = QStringLiteral("EVRAKNO")},
                     ColumnSpec{.name = QStringLiteral("TONAJ"), .field = QStringLiteral("TONAJ"),
                                .kind = ColumnKind::PlainNumber, .band = Band::Right},
                     ColumnSpec{.name = QStringLiteral("TARIH"), .field = QStringLiteral("TARIH"),
                                .kind = ColumnKind::Date, .band = Band::Left}});
    grid.setModel(model());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Qt reads the platform name when the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, hence the statics.
    static int argc = 1;
    static char name[] = "fuzz_layout";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = scratch("layout"), first = scratch("first"), second = scratch("second");
    {
        // The inner scope closes the file, flushing its bytes before restoreLayout reads it.
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write");
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    GridView grid;
    makeGrid(grid);
    // Refusing the file is a valid outcome and ends the run.
    if (!grid.restoreLayout(path))
        return 0;
    FUZZ_CHECK(grid.screenOrder().size() <= 3, "more columns on screen than the grid has");
    for (const char *name : {"EVRAKNO", "TONAJ", "TARIH"})
        FUZZ_CHECK(grid.column(QLatin1String(name)) && grid.column(QLatin1String(name))->width() >= 0, "column %s", name);
    (void)grid.displayText(0, grid.column(QStringLiteral("TARIH")));
    FUZZ_CHECK(grid.saveLayout(first), "cannot save");

    // A fresh grid carries nothing over from the first, so its state comes from the saved file
    // alone.
    GridView again;
    makeGrid(again);
    FUZZ_CHECK(again.restoreLayout(first), "the saved layout does not restore");
    FUZZ_CHECK(again.saveLayout(second), "cannot save");
    // The input is not compared, since the first save may write the same layout differently.
    FUZZ_CHECK(fileBytes(first) == fileBytes(second), "restoring changed the layout:\n%s\n%s",
               fileBytes(first).constData(), fileBytes(second).constData());
    return 0;
}
