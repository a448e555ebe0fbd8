// The editing windows' base on its own, without a database: Enter as Tab in a form and in a
// grid, typed text taken before saving, and every way a dialog can be closed routed through
// the window's own way out.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "support/messagebox.h"
#include "testmodels.h"
#include "widgets/editors/editdialog.h"
#include "widgets/editors/editors.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/gridtable.h"
#include "widgets/grid/gridview.h"

namespace {

class Window : public EditDialog
{
public:
    QLineEdit *first;
    DateEdit *date;
    Grid *grid;
    VariantModel model{2, {{QStringLiteral("dere"), 10.0}, {QStringLiteral("cadde"), 20.0}}};
    int closeRequests = 0;
    int closings = 0;
    bool leaves = true; // what the window's way out does

    Window() : EditDialog(UnitOfWork(nullptr, {}), nullptr)
    {
        auto *layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        date = new DateEdit(this);
        grid = new Grid(this);
        layout->addWidget(first);
        layout->addWidget(date);
        layout->addWidget(grid);
        view()->setColumns({{.name = "Grid_Ad", .caption = "Ad", .sourceColumn = 0, .width = 200},
                            {.name = "Grid_Tutar",
                             .caption = "Tutar",
                             .sourceColumn = 1,
                             .kind = ColumnKind::PlainNumber,
                             .width = 80}});
        view()->setModel(&model);
        view()->setEditable(true);
        setEnterAsTab(true);
        resize(400, 300);
        show();
        QApplication::setActiveWindow(this);
    }

    using EditDialog::takeTypedText;

    GridView *view() const { return grid->view(); }
    QWidget *cellEditor() const
    {
        return static_cast<GridTable *>(view()->bandView(Band::Middle))->openEditor();
    }
    void focusCell(int row, const char *column)
    {
        view()->bandView(Band::Middle)->setFocus();
        view()->setCurrentSourceRow(row);
        view()->setCurrentColumn(view()->column(QLatin1String(column)));
        QApplication::processEvents();
    }

protected:
    void closeRequested() override
    {
        ++closeRequests;
        if (leaves)
            leave(QDialog::Rejected);
    }
    void closing() override { ++closings; }
};

} // namespace

class TestEditDialog : public QObject
{
    Q_OBJECT

private slots:
    // Enter is Tab: the next editor in a form, the next cell in a grid.
    void enterIsTab()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.first->setFocus();
        QTest::keyClick(w.first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.date);

        w.focusCell(0, "Grid_Ad");
        QWidget *editor = w.cellEditor();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(w.view()->currentColumn()->name(), QStringLiteral("Grid_Tutar"));
        QTest::keyClick(w.cellEditor(), Qt::Key_Enter);
        QCOMPARE(w.view()->currentSourceRow(), 1);
        QCOMPARE(w.view()->currentColumn()->name(), QStringLiteral("Grid_Ad"));
        QVERIFY(w.grid->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(w.isVisible());
    }

    // Text still in an editor is taken as leaving the editor would take it; text that does not
    // convert is refused with the editor's or the grid's message, and stays where it was typed.
    void typedTextTaken()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.focusCell(1, "Grid_Ad");
        auto *cell = qobject_cast<QLineEdit *>(w.cellEditor());
        QVERIFY(cell);
        cell->selectAll();
        QTest::keyClicks(cell, "sokak");
        QVERIFY(w.takeTypedText());
        QCOMPARE(w.model.index(1, 0).data().toString(), QStringLiteral("sokak"));

        w.focusCell(0, "Grid_Tutar");
        cell = qobject_cast<QLineEdit *>(w.cellEditor());
        cell->selectAll();
        QTest::keyClicks(cell, "12a");
        auto box = testsupport::answerNextMessageBox(QMessageBox::Ok);
        QVERIFY(!w.takeTypedText());
        QCOMPARE(
            box->text,
            QStringLiteral("Geçersiz giriş. Değişikliklerin iptali için Escape tuşunu kullanın"));
        QCOMPARE(w.model.index(0, 1).data().toDouble(), 10.0);
        QCOMPARE(w.cellEditor(), cell);
        QCOMPARE(cell->text(), QStringLiteral("12a"));
        QTest::keyClick(cell, Qt::Key_Escape);

        QApplication::setActiveWindow(&w);
        w.date->setFocus();
        QTest::keyClick(w.date, Qt::Key_Home);
        QTest::keyClicks(w.date, "32132024");
        box = testsupport::answerNextMessageBox(QMessageBox::Ok);
        QVERIFY(!w.takeTypedText());
        QVERIFY2(box->text.startsWith(editors::dateNotConvertedText()), qPrintable(box->text));
        QVERIFY(w.date->committedValue().isNull());
        QApplication::setActiveWindow(&w);
        w.date->setFocus();
        QTest::keyClick(w.date, Qt::Key_Home);
        QTest::keyClicks(w.date, "01022023");
        QVERIFY(w.takeTypedText());
        QCOMPARE(w.date->committedValue().toDate(), QDate(2023, 2, 1));

        // Refused text the focus has just left with the mouse (a button that takes the focus
        // was clicked) still stops the save, with one message, and gets the focus back.
        QApplication::setActiveWindow(&w);
        w.date->setFocus();
        QTest::keyClick(w.date, Qt::Key_Home);
        QTest::keyClicks(w.date, "3102");
        box = testsupport::answerNextMessageBox(QMessageBox::Ok);
        QTest::mousePress(w.first, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w.first);
        QTest::mouseRelease(w.first, Qt::LeftButton);
        auto second = testsupport::answerNextMessageBox(QMessageBox::Ok, 300);
        QVERIFY(!w.takeTypedText());
        QTest::qWait(400);
        QVERIFY(box->shown);
        QVERIFY2(!second->shown, qPrintable(second->text));
        QCOMPARE(w.date->committedValue().toDate(), QDate(2023, 2, 1));
        QApplication::setActiveWindow(&w);
        QTRY_COMPARE(QApplication::focusWidget(), w.date);
        QCOMPARE(w.date->selectedText(), QStringLiteral("31.02.2023"));
    }

    // Every close but the window's own goes through its way out, which may keep it open;
    // Escape closes nothing.
    void closesGoThroughWayOut_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("close box") << 0;
        QTest::newRow("reject") << 1;
        QTest::newRow("accept") << 2;
        QTest::newRow("done") << 3;
    }

    void closesGoThroughWayOut()
    {
        QFETCH(int, how);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto closeIt = [&] {
            switch (how) {
            case 0:
                w.close();
                break;
            case 1:
                w.reject();
                break;
            case 2:
                w.accept();
                break;
            default:
                w.done(5);
                break;
            }
        };
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(w.closeRequests, 0);

        w.leaves = false;
        closeIt();
        QVERIFY(w.isVisible());
        QCOMPARE(w.closeRequests, 1);
        QCOMPARE(w.closings, 0);

        w.leaves = true;
        closeIt();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.closeRequests, 2);
        QCOMPARE(w.closings, 1);
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestEditDialog)
#include "editdialog_test.moc"
