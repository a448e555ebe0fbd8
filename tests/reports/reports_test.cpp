// The four report windows on a fresh installation with a few trips whose totals are known by
// hand: driven through their object names, their exports read back by freexl.

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <freexl.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "data/datamodules.h"
#include "data/formats.h"
#include "data/queryrecord.h"
#include "reports/aylikrapor.h"
#include "reports/aylikrapor2.h"
#include "reports/faaliyet.h"
#include "reports/icmal.h"
#include "setup/setup.h"
#include "support/drive.h"
#include "support/filedialog.h"
#include "support/messagebox.h"
#include "support/pdf.h"
#include "support/program.h"
#include "support/tempinstallation.h"
#include "support/widgets.h"
#include "widgets/charts/chartwindow.h"
#include "widgets/commands/tablecommands.h"
#include "widgets/editors/editors.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/gridview.h"
#include "widgets/pivot/pivotgrid.h"
#include "xls/xlsreader.h"

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

using testsupport::answerNextFileDialog;
using testsupport::answerNextMessageBox;
using testsupport::pdfText;
using testsupport::child;
using testsupport::click;

template <class W> void run(void (*open)(), const std::function<void(W *)> &act)
{
    const bool ran = testsupport::drive<W>(open, [&](W *w) {
        QApplication::setActiveWindow(w);
        act(w);
    });
    QVERIFY(ran);
}

// Typed as a clerk types it: the mask takes the digits; an empty text is the Delete key.
void typeDate(QWidget *w, const char *editor, const QString &digits)
{
    auto *e = child<DateEdit>(w, editor);
    e->setFocus();
    if (digits.isEmpty()) {
        QTest::keyClick(e, Qt::Key_Delete);
        return;
    }
    e->selectAll();
    QTest::keyClicks(e, digits);
}

double number(const XlsReader &book, unsigned row, unsigned column)
{
    const ReadCell c = book.cell(0, row, column);
    return c.type == FREEXL_CELL_INT || c.type == FREEXL_CELL_DOUBLE ? c.text.toDouble() : -1e9;
}

const QColor red(0xEE, 0x31, 0x24);

// The texts of the context menu a right click on `area` opens; the command named `trigger`,
// if given, is chosen from it. Serves menus that run their own loop and menus that pop up
// and return.
QStringList rightClick(QWidget *area, const char *trigger = nullptr)
{
    auto texts = std::make_shared<QStringList>();
    auto done = std::make_shared<bool>(false);
    const QString name = trigger ? QString::fromLatin1(trigger) : QString();
    const auto handle = [texts, done, name] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (*done || !menu)
            return;
        *done = true;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                *texts << a->text();
        if (!name.isEmpty())
            if (auto *action = menu->findChild<QAction *>(name))
                action->trigger();
        menu->close();
    };
    QTimer::singleShot(0, qApp, handle);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), area->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(area, &event);
    handle();
    return *texts;
}

} // namespace

class TestReports : public QObject
{
    Q_OBJECT

    testsupport::ProgramFixture m_program;
    QTemporaryDir m_dir;

    void trip(int id, const QString &date, const QString &formen, const QString &semt, const QString &mahalle,
              const QString &cinsi, const QString &sevk, double tonaj, double prim)
    {
        m_program.execute(
            QStringLiteral("insert into sefer (id, tarih, ekip_basi, semt, mahalle, cinsi, sevk, tonaj, prim) "
                           "values (%1, '%2', '%3', '%4', '%5', '%6', '%7', %8, %9)")
                .arg(id)
                .arg(date, formen, semt, mahalle, cinsi, sevk)
                .arg(tonaj)
                .arg(prim));
    }

    // Changes a procedure the program's attachment has run. Firebird holds such a procedure
    // in use, and its old text, while that attachment lives: the program attaches again.
    void changeProcedure(const QString &ddl)
    {
        Frm_DataModule->Tbl_Rapor->setSelectSql(QString());
        m_program.module()->IBDatabase->close();
        m_program.execute(ddl);
        m_program.module()->IBDatabase->open(m_program.installation().dataDatabase());
    }

    // The procedure as the schema defines it, after a test replaced it.
    void restoreProcedure(const QString &name)
    {
        const QString script = setup::schemaScript(QStringLiteral("procedures.sql"));
        const qsizetype from = script.indexOf(QStringLiteral("create or alter procedure %1 ").arg(name));
        const qsizetype to = script.indexOf(QStringLiteral("end^"), from);
        QVERIFY(from >= 0 && to > from);
        changeProcedure(script.mid(from, to - from + 3));
    }

private slots:
    void initTestCase()
    {
        // The activity layout is the user's own choice: kept away from the real user's files.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_program.start(), qPrintable(m_program.errorString()));
        QLocale::setDefault(formats::locale());
        formats::applyQuantityFormat(*m_program.module()->miktar_ondalik_format, 2);

        // March 2023: Ali twice at one address (sand), once elsewhere (concrete), Şükrü once.
        trip(1, "2023-03-01", "Ali", "Kadıköy", "Moda", "Kum", "Pompalı", 10.5, 100.25);
        trip(2, "2023-03-31", "Ali", "Kadıköy", "Moda", "Kum", "Pompalı", 20, 50);
        trip(3, "2023-03-15", "Şükrü", "Üsküdar", "Kuzguncuk", "Beton", "Mikser", 12, 80);
        trip(4, "2023-03-15", "Ali", "Üsküdar", "Kuzguncuk", "Beton", "Mikser", 8, 30);
        // Around it: April, February, and one trip today.
        trip(5, "2023-04-10", "İsmail", "Kadıköy", "Moda", "Kum", "Pompalı", 5, 20);
        trip(6, "2023-02-27", "Ali", "Kadıköy", "Moda", "Kum", "Pompalı", 7, 10);
        trip(7, QDate::currentDate().toString(Qt::ISODate), "Cengiz", "Beşiktaş", "Levent", "Asfalt", "Damperli", 3, 15);
        // 2022: crew chiefs named like total markers.
        trip(20, "2022-05-05", "---prim toplam---", "Fatih", "Cihangir", "Kum", "Mikser", 1, 1);
        trip(21, "2022-06-06", "---SEFER TOPLAM---", "Fatih", "Cihangir", "Kum", "Mikser", 1, 2);
        trip(22, "2022-07-07", "---PRIM TOPLAM---", "Fatih", "Cihangir", "Kum", "Mikser", 1, 3);
        trip(23, "2022-07-08", "Veli", "Fatih", "Cihangir", "Kum", "Mikser", 1, 500);
        // February and March 2021 (in the alphabet "Mart" before "Şubat"), for the activity's other layouts: plates, plants,
        // dispatches and kinds missing as NULL and as empty or blank text, Turkish letters
        // whose order differs from the letters' codes; an April trip outside the range.
        for (const char *values : {
                 "101, '2021-02-05', 'Ali', '34 ÇA 01', 'Merkez', 'Pompalı', 'Kum', 10, 100",
                 "102, '2021-02-20', 'Ali', '34 ÇA 01', 'İkitelli', 'Mikser', 'Beton', 5, 50",
                 "103, '2021-03-03', 'Şükrü', NULL, '', NULL, 'çakıl', 7, 70",
                 "104, '2021-03-31', 'Şükrü', '  ', NULL, '', NULL, 3, 30",
                 "105, '2021-03-10', 'Veli', '06 IŞ 99', 'Çatalca', 'Pompalı', '', 2, 20",
                 "106, '2021-04-01', 'Veli', '34 ÇA 01', 'Merkez', 'Pompalı', 'Kum', 1000, 1000",
             })
            m_program.execute(QStringLiteral("insert into sefer (id, tarih, ekip_basi, plaka, plent, sevk, cinsi, "
                                             "tonaj, prim) values (%1)")
                                  .arg(QString::fromUtf8(values)));
        // Lookup lists as a company keeps them: the 2021 trips' plates, plants and kinds, which
        // the other layouts group at their lengths, but no foreman as long as "Şükrü", whose
        // trips make those layouts group again at the declared widths.
        const std::pair<const char *, QStringList> lookups[] = {
            {"plaka", {"34 ÇA 01", "06 IŞ 99"}},
            {"plent", {"Merkez", "İkitelli", "Çatalca"}},
            {"cinsi", {"Kum", "Beton", "çakıl"}},
            {"formen", {"Ali", "Veli"}},
        };
        int lookupId = 0;
        for (const auto &[table, values] : lookups)
            for (const QString &value : values)
                m_program.execute(QStringLiteral("insert into %1 (id, %1) values (%2, '%3')")
                                      .arg(QLatin1String(table))
                                      .arg(++lookupId)
                                      .arg(value));
    }

    // Every case starts from the specified activity layout.
    void init()
    {
        QFile::remove(TFrm_Faaliyet::layoutFile());
    }

    void cleanupTestCase()
    {
        m_program.stop();
    }

    // Each window opens on the current month or year, listed at once, placed on the work area;
    // Escape closes it even from an editor.
    void opensOnTheCurrentPeriod_data()
    {
        QTest::addColumn<std::function<void()>>("open");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("editor");
        QTest::newRow("faaliyet") << std::function<void()>(openFaaliyet) << "TFrm_Faaliyet" << "Faaliyet Raporu" << "cxDBDateEdit2";
        QTest::newRow("icmal") << std::function<void()>(openIcmal) << "TFrm_Icmal" << "İcmal Raporu" << "cxDBDateEdit1";
        QTest::newRow("aylik prim") << std::function<void()>(openAylikRapor) << "TFrm_AylikRapor" << "Aylık Prim Raporu"
                                    << "cxDBCurrencyEdit1";
        QTest::newRow("aylik sefer") << std::function<void()>(openAylikRapor2) << "TFrm_AylikRapor2"
                                     << "Aylık Sefer Raporu" << "cxDBCurrencyEdit1";
    }
    void opensOnTheCurrentPeriod()
    {
        QFETCH(std::function<void()>, open);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QString, editor);
        const QDate today = QDate::currentDate();
        bool closed = false;
        run<QDialog>(*open.target<void (*)()>(), [&](QDialog *w) {
            QCOMPARE(QString(w->metaObject()->className()), className);
            QCOMPARE(w->windowTitle(), caption);
            const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(w->frameGeometry().topLeft(), work.topLeft());
            QCOMPARE(w->frameGeometry().size(), QSize(work.width() + 1, work.height() + 1));
            QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            auto *sorgu = w->findChild<QueryRecord *>("Tbl_Sorgu");
            QVERIFY(sorgu);
            Dataset *rapor = w->findChild<Dataset *>("Tbl_Rapor");
            if (sorgu->fieldIndex("YIL") >= 0) {
                QCOMPARE(sorgu->value("YIL").toInt(), today.year());
                QCOMPARE(child<QLineEdit>(w, "cxDBCurrencyEdit1")->text(), QString::number(today.year()));
                rapor = Frm_DataModule->Tbl_Rapor;
                // Today's trip and the total row.
                QCOMPARE(rapor->rowCount(), 2);
            } else {
                QCOMPARE(sorgu->value("FTARIH").toDate(), QDate(today.year(), today.month(), 1));
                QCOMPARE(sorgu->value("ETARIH").toDate(), QDate(today.year(), today.month(), today.daysInMonth()));
                QCOMPARE(sorgu->state(), DataState::Insert);
                QCOMPARE(rapor->rowCount(), 1); // today's trip
            }
            QVERIFY(rapor->isOpen());
            QWidget *e = w->findChild<QWidget *>(editor);
            e->setFocus();
            QTest::keyClick(e, Qt::Key_Escape);
            closed = !w->isVisible();
        });
        QVERIFY(closed);
        QVERIFY(!Frm_DataModule->Tbl_Rapor->isOpen());
    }

    void activityPivot()
    {
        run<TFrm_Faaliyet>(openFaaliyet, [&](TFrm_Faaliyet *w) {
            PivotTable *t = w->cxDBPivotGrid1->table();
            const auto row = [&](const QStringList &p) { return t->findNode(PivotAxis::Rows, p); };
            const auto kind = [&](const QString &k) { return t->findNode(PivotAxis::Columns, k.isEmpty() ? QStringList() : QStringList{k}); };
            typeDate(w, "cxDBDateEdit1", "01032023");
            typeDate(w, "cxDBDateEdit2", "31032023");
            click(w, "cxButton5");
            QCOMPARE(t->sourceRowCount(), 3);
            struct Case
            {
                QStringList row;
                QString kind;
                double sefer, tonaj, prim;
            };
            const Case cases[] = {
                {{"Ali", "Kadıköy, Moda"}, "Kum", 2, 30.5, 150.25},
                {{"Ali", "Üsküdar, Kuzguncuk"}, "Beton", 1, 8, 30},
                {{"Ali"}, "", 3, 38.5, 180.25},   // Ali Toplam under Satır Toplam
                {{"Şükrü"}, "Beton", 1, 12, 80},
                {{}, "Beton", 2, 20, 110},         // Alt Toplam
                {{}, "", 4, 50.5, 260.25},
            };
            for (const Case &c : cases)
                for (int d = 0; d < 3; ++d) {
                    const auto v = t->cell(row(c.row), kind(c.kind), d);
                    QVERIFY2(v, qPrintable(c.row.join('/') + " " + c.kind));
                    QCOMPARE(*v, (std::array<double, 3>{c.sefer, c.tonaj, c.prim})[size_t(d)]);
                }
            QVERIFY(!t->cell(row({"Şükrü"}), kind("Kum"), 0));
            QCOMPARE(t->cellText(row({"Ali"}), kind("Kum"), 1), QStringLiteral("30,50 ")); // quantity format
            const PivotLayout &l = t->layout();
            QCOMPARE(l.heading(PivotAxis::Columns, l.lineCount(PivotAxis::Columns) - 1, 0).text, QStringLiteral("Satır Toplam"));
            QCOMPARE(l.heading(PivotAxis::Rows, l.lineCount(PivotAxis::Rows) - 1, 0).text, QStringLiteral("Alt Toplam"));
            QCOMPARE(t->field("cxDBPivotGrid1CINSI")->caption(), QStringLiteral("Cinsi"));
            QCOMPARE(t->field("cxDBPivotGrid1PRIM")->caption(), QStringLiteral("Prim Miktar"));

            // Every listing opens the groups again.
            t->collapseAll();
            click(w, "cxButton5");
            QVERIFY(t->isExpanded(PivotAxis::Rows, row({"Ali"})));

            // An empty first date sends nothing: the rows stay.
            typeDate(w, "cxDBDateEdit1", "");
            QSignalSpy relisted(w->Tbl_Rapor, &Dataset::aboutToReset);
            click(w, "cxButton5");
            QCOMPARE(relisted.count(), 0);
            QCOMPARE(t->sourceRowCount(), 3);

            // An empty last date is NULL: everything from the first date on, today's trip too.
            typeDate(w, "cxDBDateEdit1", "01032023");
            typeDate(w, "cxDBDateEdit2", "");
            click(w, "cxButton5");
            QVERIFY(w->Tbl_Sorgu->value("ETARIH").isNull());
            QCOMPARE(*t->cell(0, 0, 0), 6.0);
            QVERIFY(row({"İsmail"}) > 0 && row({"Cengiz"}) > 0);

            // Dates in the wrong order go as they are: the procedure finds nothing.
            typeDate(w, "cxDBDateEdit1", "31032023");
            typeDate(w, "cxDBDateEdit2", "01032023");
            click(w, "cxButton5");
            QVERIFY(w->Tbl_Rapor->isOpen());
            QCOMPARE(w->Tbl_Rapor->rowCount(), 0);
            // ... and an empty result is not exported: no dialog.
            auto dialog = answerNextFileDialog(m_dir.filePath("bos.xls"), 300);
            click(w, "btnExcel");
            QTest::qWait(400);
            QVERIFY(!dialog->shown);
        });
    }

    // The file shows the pivot as laid out, every group open whatever the screen shows; the
    // chosen ".txt" becomes ".xls".
    void activityExport()
    {
        const QString chosen = m_dir.filePath("faaliyet.txt");
        const QString written = m_dir.filePath("faaliyet.xls");
        run<TFrm_Faaliyet>(openFaaliyet, [&](TFrm_Faaliyet *w) {
            typeDate(w, "cxDBDateEdit1", "01032023");
            typeDate(w, "cxDBDateEdit2", "31032023");
            click(w, "cxButton5");
            w->cxDBPivotGrid1->table()->collapseAll();

            // Printed as exported, every group open, under the caption and the listed range.
            const QString pdf = m_dir.filePath("faaliyet.pdf");
            w->tableCommands()->savePdfTo(pdf);
            const QString printed = pdfText(pdf);
            for (const char *text : {"Faaliyet Raporu", "01.03.2023 - 31.03.2023", "Formen (Şoför)", "Satır Toplam",
                                     "Kadıköy, Moda", "Şükrü Toplam", "Alt Toplam", "Sayfa 1 / 1"})
                QVERIFY2(printed.contains(QString::fromUtf8(text)), qPrintable(QString::fromUtf8(text) + "\n" + printed));
            QVERIFY(printed.section("Alt Toplam", 1).contains(QRegularExpression("4\\s+50,50\\s+260,25")));

            // "Grafik" beside the pivot's own commands: trips, tonnage and premium per foreman.
            const QStringList menu = rightClick(w->cxDBPivotGrid1->viewport(), "chartAction");
            QVERIFY2(menu.contains(PivotGrid::expandAllText()) && menu.contains(tablecommands::pdfText())
                         && menu.contains(ChartWindow::menuText()),
                     qPrintable(menu.join('|')));
            auto *chart = w->findChild<ChartWindow *>();
            QVERIFY(chart && chart->isVisible());
            QCOMPARE(chart->data().subtitle, QStringLiteral("01.03.2023 - 31.03.2023"));
            const QList<ChartPanel> &panels = chart->data().panels;
            QCOMPARE(panels.size(), 3);
            const QList<QList<double>> expected = {{3, 1}, {38.5, 12}, {180.25, 80}};
            const QStringList titles = {"Sefer", "Tonaj", "Prim Miktar"};
            for (int f = 0; f < 3; ++f) {
                QCOMPARE(panels[f].title, titles[f]);
                QCOMPARE(panels[f].categories, QStringList({"Ali", "Şükrü"}));
                QCOMPARE(panels[f].series.size(), 1);
                QCOMPARE(panels[f].series[0].values, expected[f]);
            }
            QCOMPARE(ChartWindow::hoverText(panels[2], 0, 1), QStringLiteral("Ali — Prim Miktar: 180,25"));
            QCOMPARE(ChartWindow::hoverText(panels[0], 0, 0), QStringLiteral("Şükrü — Sefer: 1"));

            auto dialog = answerNextFileDialog(chosen);
            click(w, "btnExcel");
            QVERIFY(dialog->shown);
            QCOMPARE(dialog->nameFilters, QStringList{"Microsoft Excel Belgesi(*.xls)"});
            QCOMPARE(dialog->defaultSuffix, QStringLiteral("xls"));
            QVERIFY(!dialog->confirmsOverwrite);
        });
        QVERIFY(!QFile::exists(chosen));
        XlsReader book(written);
        QVERIFY(book.isOpen());
        const auto text = [&](unsigned r, unsigned c) { return book.cell(0, r, c).text; };
        // Kinds over Sefer/Tonaj/Prim Miktar, then the row total; Ali's two addresses, his
        // total, Şükrü, his total, the grand total.
        QCOMPARE(book.dimensions(0), std::pair(8u, 11u));
        const QStringList top = {"Cinsi", "", "Beton", "", "", "Kum", "", "", "Satır Toplam", "", ""};
        const QStringList second = {"Formen (Şoför)", "Adres", "Sefer", "Tonaj", "Prim Miktar", "Sefer", "Tonaj",
                                    "Prim Miktar", "Sefer", "Tonaj", "Prim Miktar"};
        for (unsigned c = 0; c < 11; ++c) {
            QCOMPARE(text(0, c), top[c]);
            QCOMPARE(text(1, c), second[c]);
        }
        const QStringList first = {"Ali", "", "Ali Toplam", "Şükrü", "Şükrü Toplam", "Alt Toplam"};
        const QStringList addresses = {"Kadıköy, Moda", "Üsküdar, Kuzguncuk", "", "Üsküdar, Kuzguncuk", "", ""};
        for (unsigned r = 0; r < 6; ++r) {
            QCOMPARE(text(2 + r, 0), first[r]);
            QCOMPARE(text(2 + r, 1), addresses[r]);
        }
        const double cells[6][9] = {
            {-1e9, -1e9, -1e9, 2, 30.5, 150.25, 2, 30.5, 150.25},
            {1, 8, 30, -1e9, -1e9, -1e9, 1, 8, 30},
            {1, 8, 30, 2, 30.5, 150.25, 3, 38.5, 180.25},
            {1, 12, 80, -1e9, -1e9, -1e9, 1, 12, 80},
            {1, 12, 80, -1e9, -1e9, -1e9, 1, 12, 80},
            {2, 20, 110, 2, 30.5, 150.25, 4, 50.5, 260.25},
        };
        for (unsigned r = 0; r < 6; ++r)
            for (unsigned c = 0; c < 9; ++c)
                QCOMPARE(number(book, 2 + r, 2 + c), cells[r][c]);
    }

    // Every layout of the activity lists the same range again from the database: its rows and
    // columns in Turkish order (months in calendar order), a trip without a key under its
    // label, the three measures with group and grand totals, the layout in the caption.
    void activityLayouts_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rowValues");    // the outer row values, in order
        QTest::addColumn<QStringList>("columnValues"); // the column values, in order
        QTest::addColumn<QStringList>("cell");         // a row path, then its column value ("" for the total)
        QTest::addColumn<QList<double>>("sums");       // the cell's Sefer, Tonaj, Prim Miktar

        const QStringList months = {"Şubat 2021", "Mart 2021"};
        const QStringList plants = {"(Plentsiz)", "Çatalca", "İkitelli", "Merkez"};
        const QStringList kinds = {"(Cinssiz)", "Beton", "çakıl", "Kum"};
        QTest::newRow("plaka × ay") << "rowsPLAKA" << "columnsAY" << "Faaliyet Raporu — Plaka × Ay"
                                    << QStringList{"(Plakasız)", "06 IŞ 99", "34 ÇA 01"} << months
                                    << QStringList{"(Plakasız)", "Mart 2021"} << QList<double>{2, 10, 100};
        QTest::newRow("plaka × ay, a row's total") << "rowsPLAKA" << "columnsAY" << "Faaliyet Raporu — Plaka × Ay"
                                                   << QStringList{"(Plakasız)", "06 IŞ 99", "34 ÇA 01"} << months
                                                   << QStringList{"34 ÇA 01", ""} << QList<double>{2, 15, 150};
        QTest::newRow("plent × cinsi") << "rowsPLENT" << "columnsCINSI" << "Faaliyet Raporu — Plent × Cinsi" << plants
                                       << kinds << QStringList{"(Plentsiz)", "(Cinssiz)"} << QList<double>{1, 3, 30};
        QTest::newRow("sevk × plent") << "rowsSEVK" << "columnsPLENT" << "Faaliyet Raporu — Sevk × Plent"
                                      << QStringList{"(Sevksiz)", "Mikser", "Pompalı"} << plants
                                      << QStringList{"(Sevksiz)", "(Plentsiz)"} << QList<double>{2, 10, 100};
        QTest::newRow("sevk, totals only") << "rowsSEVK" << "columnsYOK" << "Faaliyet Raporu — Sevk"
                                           << QStringList{"(Sevksiz)", "Mikser", "Pompalı"} << QStringList{}
                                           << QStringList{"Pompalı", ""} << QList<double>{2, 12, 120};
        // Kinds in the rows leave the columns to the totals, and are not offered there.
        QTest::newRow("cinsi, not on both sides") << "rowsCINSI" << "columnsCINSI" << "Faaliyet Raporu — Cinsi" << kinds
                                                  << QStringList{} << QStringList{"(Cinssiz)", ""} << QList<double>{2, 5, 50};
        // Şükrü is longer than every foreman of the lookup list.
        QTest::newRow("formen ve adres × ay") << "rowsFORMEN_ADRES" << "columnsAY" << "Faaliyet Raporu — Formen ve Adres × Ay"
                                              << QStringList{"Ali", "Şükrü", "Veli"} << months
                                              << QStringList{"Şükrü", "", "Mart 2021"} << QList<double>{2, 10, 100};
        // The specified report, unchanged: a trip without a kind under an empty heading.
        QTest::newRow("default") << "rowsFORMEN_ADRES" << "columnsCINSI" << "Faaliyet Raporu"
                                 << QStringList{"Ali", "Şükrü", "Veli"} << QStringList{"", "Beton", "çakıl", "Kum"}
                                 << QStringList{"Şükrü", "", "çakıl"} << QList<double>{1, 7, 70};
    }
    void activityLayouts()
    {
        QFETCH(QString, rows);
        QFETCH(QString, columns);
        QFETCH(QString, title);
        QFETCH(QStringList, rowValues);
        QFETCH(QStringList, columnValues);
        QFETCH(QStringList, cell);
        QFETCH(QList<double>, sums);
        run<TFrm_Faaliyet>(openFaaliyet, [&](TFrm_Faaliyet *w) {
            typeDate(w, "cxDBDateEdit1", "01022021");
            typeDate(w, "cxDBDateEdit2", "31032021");
            click(w, "cxButton5");
            // A layout chosen in the menu lists the range again at once.
            rightClick(w->cxDBPivotGrid1->viewport(), qPrintable(rows));
            rightClick(w->cxDBPivotGrid1->viewport(), qPrintable(columns));
            QCOMPARE(w->windowTitle(), title);
            PivotTable *t = w->cxDBPivotGrid1->table();
            const auto texts = [&](PivotAxis axis) {
                QStringList out;
                for (int node : t->children(axis, 0))
                    out << t->valueText(axis, node);
                return out;
            };
            QCOMPARE(texts(PivotAxis::Rows), rowValues);
            QCOMPARE(texts(PivotAxis::Columns), columnValues);
            const QString column = cell.takeLast();
            const int r = t->findNode(PivotAxis::Rows, cell);
            const int c = t->findNode(PivotAxis::Columns, column.isEmpty() ? QStringList() : QStringList{column});
            QVERIFY2(r > 0 && c >= 0, qPrintable(cell.join('/') + " " + column));
            for (int d = 0; d < 3; ++d) {
                QCOMPARE(t->cell(r, c, d).value_or(-1), sums[d]);
                QCOMPARE(t->cell(0, 0, d).value_or(-1), (QList<double>{5, 27, 270})[d]); // the April trip is out
            }
            // Every group open after the listing, as in the specified layout.
            if (t->depth(PivotAxis::Rows) > 1)
                QVERIFY(t->isExpanded(PivotAxis::Rows, t->children(PivotAxis::Rows, 0).front()));
        });
    }

    // The chosen layout is the user's: the next opening shows it, ticked in the menu, and a
    // choice made from the keyboard is kept the same way. Print, the chart (months in order)
    // and the workbook follow it.
    void activityLayoutRemembered()
    {
        const QString written = m_dir.filePath("plaka.xls");
        run<TFrm_Faaliyet>(openFaaliyet, [&](TFrm_Faaliyet *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Faaliyet Raporu"));
            rightClick(w->cxDBPivotGrid1->viewport(), "rowsPLAKA");
            rightClick(w->cxDBPivotGrid1->viewport(), "columnsAY");
            QTest::keyClick(child<DateEdit>(w, "cxDBDateEdit1"), Qt::Key_Escape);
        });
        run<TFrm_Faaliyet>(openFaaliyet, [&](TFrm_Faaliyet *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Faaliyet Raporu — Plaka × Ay"));
            QCOMPARE(w->cxDBPivotGrid1->table()->field("cxDBPivotGrid1AY")->caption(), QStringLiteral("Ay"));
            QCOMPARE(w->layout(), (activity::Layout{activity::Rows::Plaka, activity::Columns::Ay}));
            typeDate(w, "cxDBDateEdit1", "01022021");
            typeDate(w, "cxDBDateEdit2", "31032021");
            click(w, "cxButton5");

            // The menu shows the choice ticked.
            auto *probe = new QObject(w);
            QTimer::singleShot(0, probe, [probe] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                const auto action = [menu](const char *name) { return menu->findChild<QAction *>(name); };
                probe->setProperty("checked", action("rowsPLAKA")->isChecked() && action("columnsAY")->isChecked()
                                                  && !action("rowsFORMEN_ADRES")->isChecked());
            });
            const QStringList menu = rightClick(w->cxDBPivotGrid1->viewport());
            QVERIFY2(menu.contains("Satırlar") && menu.contains("Sütunlar"), qPrintable(menu.join('|')));
            QVERIFY(probe->property("checked").toBool());

            const QString pdf = m_dir.filePath("plaka.pdf");
            w->tableCommands()->savePdfTo(pdf);
            const QString printed = pdfText(pdf);
            for (const char *text : {"Faaliyet Raporu — Plaka × Ay", "(Plakasız)", "Şubat 2021", "Mart 2021"})
                QVERIFY2(printed.contains(QString::fromUtf8(text)), qPrintable(QString::fromUtf8(text) + "\n" + printed));

            rightClick(w->cxDBPivotGrid1->viewport(), "chartAction");
            auto *chart = w->findChild<ChartWindow *>();
            QVERIFY(chart);
            const ChartPanel &trips = chart->data().panels.at(0);
            QCOMPARE(trips.categories, QStringList({"Şubat 2021", "Mart 2021"}));
            QCOMPARE(trips.series.size(), 3);
            QCOMPARE(trips.series[2].name, QStringLiteral("34 ÇA 01"));
            QCOMPARE(trips.series[2].values, QList<double>({2, 0}));
            chart->close();

            auto dialog = answerNextFileDialog(written);
            click(w, "btnExcel");
            QVERIFY(dialog->shown);

            // Back to the specified layout from the keyboard: the menu key, then the keys.
            QTimer::singleShot(0, w, [] {
                QWidget *menu = QApplication::activePopupWidget();
                if (!menu)
                    return;
                // Up from the bottom: "Grafik", "Sütunlar", "Satırlar"; right opens it.
                for (const Qt::Key k : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Right})
                    QTest::keyClick(menu, k);
                QWidget *rows = QApplication::activePopupWidget();
                if (rows == menu)
                    return;
                QTest::keyClick(rows, Qt::Key_Home);
                QTest::keyClick(rows, Qt::Key_Return);
            });
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  w->cxDBPivotGrid1->viewport()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(w->cxDBPivotGrid1->viewport(), &key);
            QCOMPARE(w->layout().rows, activity::Rows::FormenAdres);
            QCOMPARE(w->windowTitle(), QStringLiteral("Faaliyet Raporu — Formen ve Adres × Ay"));
        });
        XlsReader book(written);
        QVERIFY(book.isOpen());
        QCOMPARE(book.cell(0, 0, 0).text, QStringLiteral("Ay"));
        QCOMPARE(book.cell(0, 0, 1).text, QStringLiteral("Şubat 2021"));
        QCOMPARE(book.cell(0, 0, 4).text, QStringLiteral("Mart 2021"));
        QCOMPARE(book.cell(0, 1, 0).text, QStringLiteral("Plaka"));
        QCOMPARE(book.cell(0, 2, 0).text, QStringLiteral("(Plakasız)"));
        QCOMPARE(number(book, 2, 4), 2.0);
        QCOMPARE(number(book, 2, 5), 10.0);
        run<TFrm_Faaliyet>(openFaaliyet, [&](TFrm_Faaliyet *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Faaliyet Raporu — Formen ve Adres × Ay"));
        });
    }

    void summaryFooterFilterAndExport()
    {
        const QString written = m_dir.filePath("icmal.xls");
        run<TFrm_Icmal>(openIcmal, [&](TFrm_Icmal *w) {
            GridView *v = w->cxGridDBBandedTableView1;
            QCOMPARE(w->cxGrid1->objectName(), QStringLiteral("cxGrid1"));
            QStringList captions;
            for (GridColumn *c : v->screenOrder())
                captions << c->caption();
            QCOMPARE(captions, QStringList({"Ekip Formeni", "Sefer", "Tonaj", "Prim Miktarı", "ADRES", "Sevk", "Cinsi"}));
            QVERIFY(v->isFilterRowVisible() && v->isFooterVisible() && v->isRowIndicatorVisible() && !v->isEditable());
            QCOMPARE(v->filterRowHint()->text(), QStringLiteral("Arama ve filtre tanımlamak için buraya tıklayın."));

            typeDate(w, "cxDBDateEdit1", "01032023");
            typeDate(w, "cxDBDateEdit2", "31032023");
            click(w, "cxButton5");
            QCOMPARE(v->rowCount(), 3);
            const auto col = [&](const char *f) { return v->column(QStringLiteral("cxGridDBBandedTableView1") + f); };
            QCOMPARE(v->displayText(0, col("ADRES")), QStringLiteral("Kadıköy, Moda"));
            QCOMPARE(v->displayText(0, col("TONAJ")), QStringLiteral("30,50 "));
            // The footer: a count and three sums, each in its column's format.
            const QStringList footer = {v->summaryText(col("FORMEN")), v->summaryText(col("SEFER")),
                                        v->summaryText(col("TONAJ")), v->summaryText(col("PRIM"))};
            QCOMPARE(footer, QStringList({"3", "4", "50,50 ", "260,25"}));

            // A condition in the filter row narrows rows and footer at once, whatever the case.
            v->filterRowEdited(col("FORMEN")->index(), QStringLiteral("ŞÜK"));
            QCOMPARE(v->rowCount(), 1);
            QCOMPARE(v->summaryText(col("FORMEN")), QStringLiteral("1"));
            QCOMPARE(v->summaryText(col("PRIM")), QStringLiteral("80,00"));

            // Printed as the grid shows it: the narrowed rows, the footer, the listed range.
            const QString pdf = m_dir.filePath("icmal.pdf");
            w->tableCommands()->savePdfTo(pdf);
            const QString printed = pdfText(pdf);
            for (const char *text : {"İcmal Raporu", "01.03.2023 - 31.03.2023", "Ekip Formeni", "Prim Miktarı", "Şükrü",
                                     "Üsküdar, Kuzguncuk", "Sayfa 1 / 1"})
                QVERIFY2(printed.contains(QString::fromUtf8(text)), qPrintable(QString::fromUtf8(text) + "\n" + printed));
            QVERIFY(!printed.contains("Kadıköy"));
            QVERIFY2(printed.section("Beton", 1).contains(QRegularExpression("\\b1\\s+1\\s+12,00\\s+80,00\\b")),
                     qPrintable(printed));
            QVERIFY(rightClick(v->bandView(Band::Middle)->viewport()).contains(tablecommands::xlsxText()));

            auto dialog = answerNextFileDialog(written);
            click(w, "btnExcel");
            QVERIFY(dialog->shown);
            QCOMPARE(dialog->nameFilters, QStringList{"Microsoft Excel Belgesi(*.xls)"});
        });
        // The narrowed rows, then the footer.
        XlsReader book(written);
        QVERIFY(book.isOpen());
        QCOMPARE(book.dimensions(0), std::pair(3u, 7u));
        QCOMPARE(book.cell(0, 0, 0).text, QStringLiteral("Ekip Formeni"));
        QCOMPARE(book.cell(0, 0, 4).text, QStringLiteral("ADRES"));
        QCOMPARE(book.cell(0, 1, 0).text, QStringLiteral("Şükrü"));
        QCOMPARE(number(book, 1, 1), 1.0);
        QCOMPARE(number(book, 1, 2), 12.0);
        QCOMPARE(number(book, 1, 3), 80.0);
        QCOMPARE(book.cell(0, 1, 4).text, QStringLiteral("Üsküdar, Kuzguncuk"));
        QCOMPARE(book.cell(0, 1, 6).text, QStringLiteral("Beton"));
        QCOMPARE(number(book, 2, 0), 1.0);
        QCOMPARE(number(book, 2, 3), 80.0);
    }

    void yearReports_data()
    {
        QTest::addColumn<std::function<void()>>("open");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QStringList>("ali");   // Şubat, Mart, Toplam in 2023
        QTest::addColumn<QString>("yearTotal");
        QTest::addColumn<QString>("aliMarch"); // as the chart shows it on hover
        QTest::newRow("prim") << std::function<void()>(openAylikRapor) << "---PRIM TOPLAM---"
                              << QStringList{"10,00", "180,25", "190,25"} << "290,25" << "180,25";
        QTest::newRow("sefer") << std::function<void()>(openAylikRapor2) << "---SEFER TOPLAM---"
                               << QStringList{"1", "3", "4,00"} << "6,00" << "3";
    }
    void yearReports()
    {
        QFETCH(std::function<void()>, open);
        QFETCH(QString, marker);
        QFETCH(QStringList, ali);
        QFETCH(QString, yearTotal);
        QFETCH(QString, aliMarch);
        const QString written = m_dir.filePath(QString("aylik-%1.xls").arg(QTest::currentDataTag()));
        const QString pdf = m_dir.filePath(QString("aylik-%1.pdf").arg(QTest::currentDataTag()));
        run<YearReport>(*open.target<void (*)()>(), [&](YearReport *w) {
            GridView *v = w->view();
            QCOMPARE(v->objectName(), QStringLiteral("cxGridDBBandedTableView8"));
            const auto col = [&](const QString &f) { return v->column(QStringLiteral("cxGridDBBandedTableView8") + f); };
            QCOMPARE(col("EKIP_BASI")->band(), Band::Left);
            QCOMPARE(col("AY2")->caption(), QStringLiteral("Şubat"));
            QCOMPARE(col("TOPLAM")->band(), Band::Right);
            auto *yil = child<NumberEdit>(w, "cxDBCurrencyEdit1");
            QVERIFY(yil->alignment() & Qt::AlignLeft);
            yil->setFocus();
            yil->selectAll();
            QTest::keyClicks(yil, "2023");
            QCOMPARE(yil->text(), QStringLiteral("2023"));
            // Enter in the year editor lists the year typed, as "Listele" does.
            QSignalSpy relisted(Frm_DataModule->Tbl_Rapor, &Dataset::aboutToReset);
            QTest::keyClick(yil, Qt::Key_Return);
            QVERIFY(relisted.count() > 0);
            QVERIFY(w->isVisible());
            QCOMPARE(w->Tbl_Sorgu->value("YIL").toInt(), 2023);
            QCOMPARE(w->Tbl_Sorgu->state(), DataState::Browse); // posted

            // Ali, İsmail, Şükrü and the total row.
            QCOMPARE(v->rowCount(), 4);
            QCOMPARE(v->displayText(0, col("EKIP_BASI")), QStringLiteral("Ali"));
            QCOMPARE((QStringList{v->displayText(0, col("AY2")), v->displayText(0, col("AY3")),
                                  v->displayText(0, col("TOPLAM"))}),
                     ali);
            QCOMPARE(v->displayText(3, col("EKIP_BASI")), marker);
            QCOMPARE(v->displayText(3, col("TOPLAM")), yearTotal);

            // "Grafik": the twelve months of each crew chief, the total row left out; it starts
            // with the crew chief of the current row alone.
            v->setCurrentSourceRow(v->sourceRow(1));
            const QStringList menu = rightClick(v->bandView(Band::Middle)->viewport(), "chartAction");
            QCOMPARE(menu, QStringList({tablecommands::printText(), tablecommands::pdfText(), tablecommands::xlsxText(),
                                        ChartWindow::menuText()}));
            auto *chart = w->findChild<ChartWindow *>();
            QVERIFY(chart && chart->isVisible());
            QCOMPARE(chart->data().subtitle, QStringLiteral("2023"));
            const ChartPanel &panel = chart->data().panels.value(0);
            QCOMPARE(panel.categories.size(), 12);
            QCOMPARE(panel.categories[2], QStringLiteral("Mart"));
            QStringList names;
            for (const ChartSeries &series : panel.series)
                names << series.name;
            QCOMPARE(names, QStringList({"Ali", "İsmail", "Şükrü"}));
            QCOMPARE(ChartWindow::hoverText(panel, 0, 2), QStringLiteral("Ali — Mart: ") + aliMarch);
            QCOMPARE(panel.series[1].values[3], marker.startsWith("---P") ? 20.0 : 1.0); // İsmail in April
            QCOMPARE(panel.series[2].values[1], 0.0);
            QVERIFY(chart->isSeriesShown(1) && !chart->isSeriesShown(0) && !chart->isSeriesShown(2));
            chart->close();
            // From the total row, all of them.
            v->setCurrentSourceRow(v->sourceRow(3));
            rightClick(v->bandView(Band::Middle)->viewport(), "chartAction");
            chart = nullptr;
            for (ChartWindow *open : w->findChildren<ChartWindow *>())
                if (open->isVisible())
                    chart = open;
            QVERIFY(chart && chart->isSeriesShown(0) && chart->isSeriesShown(1) && chart->isSeriesShown(2));
            chart->close();

            // 2022 has crew chiefs named like markers: only the window's own marker, in its
            // exact case, is drawn in the total style, in every column, wherever it is sorted.
            yil->setFocus();
            yil->selectAll();
            QTest::keyClicks(yil, "2022");
            click(w, "cxButton1");
            QCOMPARE(v->rowCount(), 5);
            const auto check = [&] {
                int marked = 0;
                for (int r = 0; r < v->rowCount(); ++r) {
                    const bool isMarker = v->displayText(r, col("EKIP_BASI")) == marker;
                    for (GridColumn *c : v->columns()) {
                        const auto s = v->cellStyle()(v->sourceRow(r), c->index());
                        QCOMPARE(bool(s), isMarker);
                        if (s) {
                            QCOMPARE(s->background, red);
                            QCOMPARE(s->text, QColor(Qt::white));
                            QVERIFY(s->bold);
                        }
                    }
                    marked += isMarker;
                }
                QVERIFY(marked >= 1);
            };
            check();
            v->sortBy(col("AY7"), Qt::DescendingOrder);
            check();
            // The procedure's total row is the largest in July: first now. As drawn, in the
            // middle band, off the current row.
            QCOMPARE(v->displayText(0, col("EKIP_BASI")), marker);
            v->setCurrentSourceRow(v->sourceRow(v->rowCount() - 1));
            QTableView *middle = v->bandView(Band::Middle);
            const QImage image = middle->viewport()->grab().toImage();
            const QRect first = middle->visualRect(middle->model()->index(0, col("AY1")->index()));
            const QRect second = middle->visualRect(middle->model()->index(1, col("AY1")->index()));
            QCOMPARE(image.pixelColor(first.left() + 2, first.center().y()), red);
            QVERIFY(image.pixelColor(second.left() + 2, second.center().y()) != red);

            // The export writes the grid's rows in its order, numbers as numbers.
            auto dialog = answerNextFileDialog(written);
            click(w, "cxButton26");
            QVERIFY(dialog->shown);
            QCOMPARE(dialog->nameFilters, QStringList{"Microsoft Excel Belgesi (*.xls)"});

            // Printed pages carry the caption and the listed year, the total row among the rows.
            w->tableCommands()->savePdfTo(pdf);
        });
        const QString printed = pdfText(pdf);
        QVERIFY2(printed.contains(QTest::currentDataTag() == QByteArray("prim") ? QStringLiteral("Aylık Prim Raporu")
                                                                                : QStringLiteral("Aylık Sefer Raporu")),
                 qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("2022")));
        QVERIFY2(printed.contains(marker), qPrintable(printed));
        XlsReader book(written);
        QVERIFY(book.isOpen());
        QCOMPARE(book.dimensions(0), std::pair(6u, 14u));
        QCOMPARE(book.cell(0, 0, 0).text, QStringLiteral("Açıklama"));
        QCOMPARE(book.cell(0, 0, 1).text, QStringLiteral("Ocak"));
        QCOMPARE(book.cell(0, 0, 13).text, QStringLiteral("Toplam"));
        QCOMPARE(book.cell(0, 1, 0).text, marker);
        QCOMPARE(number(book, 1, 13), marker.startsWith("---P") ? 506.0 : 4.0);
    }

    // An empty year goes to the procedure as NULL; an empty grid still offers the dialog.
    void emptyYearIsNull()
    {
        changeProcedure(QStringLiteral(
            "create or alter procedure sp_aylik2 (p1 integer) returns (ekip_basi varchar(100), ay1 integer, "
            "ay2 integer, ay3 integer, ay4 integer, ay5 integer, ay6 integer, ay7 integer, ay8 integer, "
            "ay9 integer, ay10 integer, ay11 integer, ay12 integer, toplam integer) as begin "
            "if (p1 is null) then begin ekip_basi = 'NULL'; suspend; end end"));
        run<TFrm_AylikRapor2>(openAylikRapor2, [&](TFrm_AylikRapor2 *w) {
            QCOMPARE(w->view()->rowCount(), 0); // the current year is not NULL
            auto *yil = child<NumberEdit>(w, "cxDBCurrencyEdit1");
            yil->setFocus();
            QTest::keyClick(yil, Qt::Key_Delete);
            QCOMPARE(yil->text(), QString());
            click(w, "cxButton1");
            QVERIFY(w->Tbl_Sorgu->value("YIL").isNull());
            QCOMPARE(w->view()->rowCount(), 1);
            QCOMPARE(w->view()->displayText(0, w->view()->column("cxGridDBBandedTableView8EKIP_BASI")),
                     QStringLiteral("NULL"));

            yil->setFocus();
            QTest::keyClicks(yil, "2000");
            click(w, "cxButton1");
            QCOMPARE(w->view()->rowCount(), 0);
            auto dialog = answerNextFileDialog(QString());
            click(w, "cxButton26");
            QVERIFY(dialog->shown);
        });
        restoreProcedure("sp_aylik2");
    }

    // A server error shows its text; the view stays empty, since the result was closed first.
    void serverErrorLeavesTheViewEmpty()
    {
        m_program.execute(QStringLiteral("create exception e_rapor 'Rapor sunucuda durdu'"));
        changeProcedure(QStringLiteral(
            "create or alter procedure sp_faaliyet (p1 date, p2 date) returns (formen varchar(100), adres "
            "varchar(410), cinsi varchar(100), sefer integer, tonaj numeric(18,4), prim numeric(18,2)) as "
            "begin if (p1 < '2000-01-01') then exception e_rapor; if (p1 is null) then suspend; end"));
        run<TFrm_Faaliyet>(openFaaliyet, [&](TFrm_Faaliyet *w) {
            QCOMPARE(w->Tbl_Rapor->rowCount(), 0);
            typeDate(w, "cxDBDateEdit1", "01031999");
            auto box = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton5");
            QVERIFY(box->shown);
            QVERIFY2(box->text.contains("Rapor sunucuda durdu"), qPrintable(box->text));
            QVERIFY(!w->Tbl_Rapor->isOpen());
            QCOMPARE(w->cxDBPivotGrid1->table()->sourceRowCount(), 0);
        });
        restoreProcedure("sp_faaliyet");
        m_program.execute(QStringLiteral("drop exception e_rapor"));
    }

    // The two texts of a failed export: here the file cannot be created.
    void exportFileCannotBeCreated()
    {
        // A folder that is a plain file: nothing can be created in it, even by root. (Not a
        // folder such as /proc: the dialog remembers it and sniffs its files the next time,
        // where reading /proc/kmsg blocks for ever.)
        QFile plain(m_dir.filePath("dosya"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        run<TFrm_AylikRapor>(openAylikRapor, [&](TFrm_AylikRapor *w) {
            auto dialog = answerNextFileDialog(m_dir.filePath("dosya/rapor.xls"));
            auto box = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton26");
            QVERIFY(dialog->shown);
            QCOMPARE(box->text, QStringLiteral("Export edilecek dosya oluşturulamıyor."));
            QVERIFY(w->isVisible());
        });
    }
};

QTEST_MAIN(TestReports)
#include "reports_test.moc"
