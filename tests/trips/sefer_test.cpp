// The trip entry form on a fresh installation: driven through its object names, checked
// through a second connection.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "data/formats.h"
#include "definitions/lookups.h"
#include "support/drive.h"
#include "support/messagebox.h"
#include "support/program.h"
#include "support/widgets.h"
#include "trips/sefer.h"
#include "widgets/editors/editors.h"
#include "widgets/base/messages.h"

using testsupport::answerNextMessageBox;
using testsupport::child;

namespace {

using testsupport::drive;

const char *const focusOrder[] = {
    "cxDBDateEdit1",       "cxDBImageComboBox1",  "cxDBTimeEdit1",       "cxDBTextEdit1",
    "cxDBLookupComboBox1", "cxDBLookupComboBox2", "cxDBLookupComboBox4", "cxDBLookupComboBox3",
    "cxDBLookupComboBox5", "cxDBTextEdit2",       "cxDBLookupComboBox6", "cxDBCurrencyEdit5",
    "cxDBLookupComboBox7", "cxDBLookupComboBox8", "cxDBTextEdit4",       "cxDBCurrencyEdit1"};

bool driveSefer(const std::function<void()> &open, const std::function<void(TFrm_Sefer *)> &act)
{
    return drive<TFrm_Sefer>(open, [&](TFrm_Sefer *f) {
        QApplication::setActiveWindow(f);
        QVERIFY(QTest::qWaitForWindowActive(f));
        act(f);
    });
}

void typeInto(QWidget *editor, const QString &text)
{
    // A message box before may have taken the activation.
    QApplication::setActiveWindow(editor->window());
    editor->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
    }
    QTest::keyClicks(editor, text);
}

} // namespace

class TestSefer : public QObject
{
    Q_OBJECT

    testsupport::ProgramFixture m_program;

    QVariant query(const QString &sql) { return m_program.query(sql); }
    int count(const QString &sql) { return query(sql).toInt(); }
    Dataset *sefer() { return Frm_DataModule->Tbl_Sefer; }

    // A committed trip, current in Tbl_Sefer.
    void seedTrip(int id, const QString &extra = QString())
    {
        m_program.execute(
            QStringLiteral("insert into sefer (id, tarih, saat, evrakno, tonaj%1) values (%2, '2024-03-04', "
                           "'10:20:30', 'A1', 5%3)")
                .arg(extra.isEmpty() ? QString() : QStringLiteral(", semt"))
                .arg(id)
                .arg(extra.isEmpty() ? QString() : QStringLiteral(", '%1'").arg(extra)));
        if (!sefer()->isOpen())
            sefer()->open();
        sefer()->fullReread();
        QVERIFY(sefer()->locate(QStringLiteral("ID"), id));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_program.start(), qPrintable(m_program.errorString()));
        // A rule of the database that the tonnage read-back must show.
        m_program.execute(QStringLiteral(
            "create trigger sefer_tonaj for sefer before update as begin "
            "if (new.tonaj <> old.tonaj) then new.serino = 'T' || new.tonaj; end"));
        DatasetModel::setErrorHandler([](const QString &m) { messages::errorBox(nullptr, m); });
        m_program.seedLookups(QStringLiteral("İLK %1"));
    }

    void init()
    {
        sefer()->close();
        m_program.execute(QStringLiteral("delete from sefer"));
        sefer()->setRefuseEdits(false);
    }

    void cleanupTestCase()
    {
        m_program.stop();
    }

    void windowFrame()
    {
        QVERIFY(driveSefer(trips::startNewTrip, [&](TFrm_Sefer *f) {
            QCOMPARE(Frm_Sefer.data(), f);
            QCOMPARE(f->windowTitle(), QStringLiteral("Sefer İşlemleri"));
            const Qt::WindowFlags flags = f->windowFlags();
            QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            const QStringList labels = {"Tarih :", "Saat :", "Evrak No :", "Semt :", "Mahalle :",
                                        "Cadde :", "Sokak :", "Cinsi :", "Seri No  :", "Plaka :",
                                        "Tonaj :", "Plent :", "Ekip Başı (Şoför) :", "Sevk :",
                                        "Prim Miktarı :"};
            for (int i = 0; i < labels.size(); ++i)
                QCOMPARE(f->findChild<QLabel *>(QStringLiteral("cxLabel%1").arg(i + 1))->text(), labels[i]);
            for (const char *b : {"cxButton1", "cxButton3", "cxButton4", "cxButton5", "cxButton6", "cxButton7",
                                  "cxButton8", "cxButton9"})
                QCOMPARE(child<QPushButton>(f, b)->text(), QStringLiteral("Ekle"));
            QCOMPARE(child<QPushButton>(f, "btn_kaydet")->text(), QStringLiteral("Kaydet"));
            QCOMPARE(child<QPushButton>(f, "cxButton2")->text(), QStringLiteral("İptal"));
            QVERIFY(child<QPushButton>(f, "btn_kaydet")->x() < child<QPushButton>(f, "cxButton2")->x());
            QCOMPARE(QApplication::focusWidget(), child(f, "cxDBDateEdit1"));
            child<QPushButton>(f, "cxButton2")->click();
        }));
    }

    // Both ways out without saving undo the new row; its key stays spent.
    void newTripCancelled_data()
    {
        QTest::addColumn<bool>("byWindowManager");
        QTest::newRow("İptal") << false;
        QTest::newRow("closed by the window manager") << true;
    }

    void newTripCancelled()
    {
        QFETCH(bool, byWindowManager);
        const qint64 before = query(QStringLiteral("select gen_id(gen_sefer_id, 0) from rdb$database")).toLongLong();
        QVERIFY(driveSefer(trips::startNewTrip, [&](TFrm_Sefer *f) {
            // The new row is written already, uncommitted.
            QCOMPARE(sefer()->state(), DataState::Edit);
            QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 0);
            typeInto(child(f, "cxDBTextEdit1"), QStringLiteral("E-77"));
            if (byWindowManager)
                f->close();
            else
                child<QPushButton>(f, "cxButton2")->click();
        }));
        QVERIFY(Frm_Sefer.isNull());
        QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 0);
        QVERIFY(query(QStringLiteral("select gen_id(gen_sefer_id, 0) from rdb$database")).toLongLong() > before);
        // Nothing is left pending either: a commit now stores nothing.
        Frm_DataModule->Tr_Edit->commit();
        QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 0);
        QCOMPARE(sefer()->state(), DataState::Browse);
    }

    void newTripSavedAsItIs()
    {
        QString primShown;
        int shift = 0;
        QVERIFY(driveSefer(trips::startNewTrip, [&](TFrm_Sefer *f) {
            primShown = child<QLineEdit>(f, "cxDBCurrencyEdit1")->text();
            shift = child<QComboBox>(f, "cxDBImageComboBox1")->currentIndex();
            QCOMPARE(child<QLineEdit>(f, "cxDBDateEdit1")->text(), QDate::currentDate().toString("dd.MM.yyyy"));
            child<QPushButton>(f, "btn_kaydet")->click();
        }));
        QCOMPARE(primShown, QStringLiteral("0"));
        QCOMPARE(shift, -1);
        QVERIFY(Frm_Sefer.isNull());
        QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 1);
        // Today's date and time, taken together so that a run across midnight holds too.
        const QDateTime stored(query(QStringLiteral("select tarih from sefer")).toDate(),
                               query(QStringLiteral("select saat from sefer")).toTime());
        QVERIFY2(qAbs(stored.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(stored.toString()));
        QCOMPARE(count(QStringLiteral(
                     "select count(*) from sefer where evrakno is null and semt is null and mahalle is null and "
                     "cadde is null and sokak is null and cinsi is null and serino is null and plaka is null "
                     "and tonaj is null and plent is null and ekip_basi is null and sevk is null and "
                     "gece_gunduz is null and prim is null")),
                 1);
        QCOMPARE(sefer()->value(QStringLiteral("ID")), query(QStringLiteral("select id from sefer")));
    }

    // A whole trip typed with the keyboard alone, Enter after every field.
    void tripTypedWithKeyboard()
    {
        // A time hours away from now: typed text equal to the shown default keeps the default's
        // seconds, so a fixed time would fail in the one minute of the day it is the clock's.
        const QTime typed = QTime(QTime::currentTime().addSecs(3 * 3600).hour(), 45);
        QVERIFY(driveSefer(trips::startNewTrip, [&](TFrm_Sefer *f) {
            auto type = [](const QString &text) {
                QWidget *w = QApplication::focusWidget();
                QVERIFY(w);
                if (!text.isEmpty())
                    QTest::keyClicks(w, text);
                QTest::keyClick(w, Qt::Key_Return);
            };
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
            type(QStringLiteral("05062024"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // the shift: GÜNDÜZ
            type(QString());
            type(typed.toString(QStringLiteral("HHmm")));
            type(QStringLiteral("E-1"));
            type(QStringLiteral("ilk")); // SEMT, completed from the list
            type(QString());
            type(QString());
            type(QString());
            type(QStringLiteral("ilk c")); // CINSI
            type(QStringLiteral("S/9"));
            type(QStringLiteral("ilk p")); // PLAKA
            type(QStringLiteral("12,5"));  // TONAJ: written and read back
            QCOMPARE(sefer()->state(), DataState::Browse);
            type(QString());
            type(QStringLiteral("ilk f")); // EKIP_BASI
            type(QStringLiteral("sevk notu"));
            type(QStringLiteral("1234,5"));
            QCOMPARE(QApplication::focusWidget(), child(f, "cxDBDateEdit1"));
            child<QPushButton>(f, "btn_kaydet")->click();
        }));
        const QString row = QStringLiteral(
            "select tarih, saat, gece_gunduz, evrakno, semt, mahalle, cinsi, serino, plaka, tonaj, ekip_basi, "
            "sevk, prim from sefer");
        fb::Transaction t(m_program.check());
        fb::Statement st(m_program.check(), row, fb::Statement::Parameters::Named, &t);
        st.openCursor(&t);
        QVERIFY(st.fetch());
        QCOMPARE(st.value(0).toDate(), QDate(2024, 6, 5));
        QCOMPARE(st.value(1).toTime(), typed);
        QCOMPARE(st.value(2).toString(), QStringLiteral("1"));
        QCOMPARE(st.value(3).toString(), QStringLiteral("E-1"));
        QCOMPARE(st.value(4).toString(), QStringLiteral("İLK SEMT"));
        QVERIFY(st.value(5).isNull());
        QCOMPARE(st.value(6).toString(), QStringLiteral("İLK CINSI"));
        QCOMPARE(st.value(7).toString(), QStringLiteral("S/9"));
        QCOMPARE(st.value(8).toString(), QStringLiteral("İLK PLAKA"));
        QCOMPARE(st.value(9).toDouble(), 12.5);
        QCOMPARE(st.value(10).toString(), QStringLiteral("İLK FORMEN"));
        QCOMPARE(st.value(11).toString(), QStringLiteral("sevk notu"));
        QCOMPARE(st.value(12).toDouble(), 1234.5);
        st.closeCursor();
        t.commit();
    }

    // Ctrl+S is "Kaydet" from the keyboard: it takes the date still being typed and saves; the
    // button's tooltip names the key, and Escape still closes nothing.
    void ctrlSSaves()
    {
        seedTrip(81);
        sefer()->edit();
        bool openAfterEscape = false;
        QString tooltip;
        QVERIFY(driveSefer(openSefer, [&](TFrm_Sefer *f) {
            tooltip = child<QPushButton>(f, "btn_kaydet")->toolTip();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            openAfterEscape = f->isVisible();
            typeInto(child(f, "cxDBDateEdit1"), QStringLiteral("07082025"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        }));
        QVERIFY(openAfterEscape);
        QVERIFY2(tooltip.contains(QStringLiteral("Ctrl+S")), qPrintable(tooltip));
        QVERIFY(Frm_Sefer.isNull());
        QCOMPARE(query(QStringLiteral("select tarih from sefer where id = 81")).toDate(), QDate(2025, 8, 7));
    }

    // The tonnage is written and read back at once, uncommitted; the button decides.
    void tonnageWrittenAndReadBack_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QDate>("date");
        QTest::newRow("İptal keeps the stored trip") << "cxButton2" << 5.0 << QDate(2024, 3, 4);
        QTest::newRow("Kaydet stores it") << "btn_kaydet" << 12.0 << QDate(2023, 2, 1);
    }

    void tonnageWrittenAndReadBack()
    {
        QFETCH(QString, button);
        QFETCH(double, stored);
        QFETCH(QDate, date);
        seedTrip(41);
        sefer()->edit();
        QString serinoShown;
        QVERIFY(driveSefer(openSefer, [&](TFrm_Sefer *f) {
            typeInto(child(f, "cxDBCurrencyEdit5"), QStringLiteral("12"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), child(f, "cxDBLookupComboBox7"));
            QCOMPARE(sefer()->state(), DataState::Browse);
            QCOMPARE(sefer()->value(QStringLiteral("TONAJ")).toDouble(), 12.0);
            // What the database made of the row shows at once.
            serinoShown = child<QLineEdit>(f, "cxDBTextEdit2")->text();
            QCOMPARE(query(QStringLiteral("select tonaj from sefer where id = 41")).toDouble(), 5.0);
            // A date still being typed when the button is pressed: "Kaydet" takes it, "İptal"
            // drops it, and the form going does not bring it into the row afterwards.
            typeInto(child(f, "cxDBDateEdit1"), QStringLiteral("01022023"));
            child<QPushButton>(f, button.toLatin1().constData())->click();
        }));
        QVERIFY2(serinoShown.startsWith(QStringLiteral("T12")), qPrintable(serinoShown));
        QCOMPARE(query(QStringLiteral("select tonaj from sefer where id = 41")).toDouble(), stored);
        QCOMPARE(sefer()->value(QStringLiteral("TONAJ")).toDouble(), stored);
        QCOMPARE(query(QStringLiteral("select tarih from sefer where id = 41")).toDate(), date);
        QCOMPARE(sefer()->state(), DataState::Browse);
        QCOMPARE(sefer()->value(QStringLiteral("TARIH")).toDate(), date);
    }

    // The tonnage shows rounded to the quantity format; tabbing through it stores nothing new.
    void tonnagePassedThroughKeepsPrecision()
    {
        NumberDefinition *quantity = Frm_DataModule->miktar_ondalik_format;
        const int decimals = quantity->decimalPlaces();
        const QString display = quantity->displayFormat(), edit = quantity->editFormat();
        formats::applyQuantityFormat(*quantity, 0);
        seedTrip(61);
        m_program.execute(QStringLiteral("update sefer set tonaj = 12.5 where id = 61"));
        m_program.execute(QStringLiteral("update sefer set serino = 'S' where id = 61"));
        sefer()->fullReread();
        QVERIFY(sefer()->locate(QStringLiteral("ID"), 61));
        sefer()->edit();
        QString shown;
        QVERIFY(driveSefer(openSefer, [&](TFrm_Sefer *f) {
            auto *tonaj = child<QLineEdit>(f, "cxDBCurrencyEdit5");
            tonaj->setFocus();
            QTRY_VERIFY(tonaj->hasFocus());
            shown = tonaj->text();
            QTest::keyClick(tonaj, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), child(f, "cxDBLookupComboBox7"));
            child<QPushButton>(f, "btn_kaydet")->click();
        }));
        quantity->setDecimalPlaces(decimals);
        quantity->setDisplayFormat(display);
        quantity->setEditFormat(edit);
        QCOMPARE(shown, QStringLiteral("13"));
        QCOMPARE(query(QStringLiteral("select tonaj from sefer where id = 61")).toDouble(), 12.5);
        // The database's rule saw no update of the tonnage either.
        QCOMPARE(query(QStringLiteral("select serino from sefer where id = 61")).toString(), QStringLiteral("S"));
        QCOMPARE(sefer()->value(QStringLiteral("TONAJ")).toDouble(), 12.5);
    }

    // Text that does not convert, left in an editor when "İptal" is pressed, goes with the
    // form: no box about it afterwards, and the trip stays as stored.
    void cancelDropsInvalidInput_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("typed");
        QTest::newRow("date") << "cxDBDateEdit1" << "32132024";
        QTest::newRow("time") << "cxDBTimeEdit1" << "2360";
        QTest::newRow("tonnage") << "cxDBCurrencyEdit5" << "1,2,3";
    }

    void cancelDropsInvalidInput()
    {
        QFETCH(QString, editor);
        QFETCH(QString, typed);
        seedTrip(71);
        sefer()->edit();
        std::shared_ptr<testsupport::MessageBoxRecord> box;
        QVERIFY(driveSefer(openSefer, [&](TFrm_Sefer *f) {
            auto *e = child<ValueLineEdit>(f, editor.toLatin1().constData());
            typeInto(e, typed);
            QVERIFY(!e->isInputValid());
            box = answerNextMessageBox(QMessageBox::Ok, 300);
            child<QPushButton>(f, "cxButton2")->click();
        }));
        QTest::qWait(400);
        QVERIFY2(!box->shown, qPrintable(box->text));
        QVERIFY(Frm_Sefer.isNull());
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where id = 71 and tarih = '2024-03-04' and "
                                      "saat = '10:20:30' and tonaj = 5 and serino is null")),
                 1);
        QCOMPARE(sefer()->state(), DataState::Browse);
    }

    // Text that does not convert is refused where it was typed: the message, then the focus
    // stays in that editor with the text selected, and "Kaydet" refuses it again instead of
    // saving the old value; the right value typed over it is stored.
    void refusedInputKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QString>("stored"); // a condition on the stored trip
        QTest::newRow("date") << "cxDBDateEdit1" << "31022026" << "Tarih bilgisi çevrilemiyor." << "28022026"
                              << "tarih = '2026-02-28'";
        QTest::newRow("time") << "cxDBTimeEdit1" << "2599" << "Saat bilgisi çevrilemiyor." << "2359"
                              << "saat = '23:59:00'";
        QTest::newRow("tonnage") << "cxDBCurrencyEdit5" << "abc" << "Numerik değer çevrilemiyor." << "12"
                                 << "tonaj = 12";
    }

    void refusedInputKeepsTheFocus()
    {
        QFETCH(QString, editor);
        QFETCH(QString, bad);
        QFETCH(QString, message);
        QFETCH(QString, good);
        QFETCH(QString, stored);
        seedTrip(91);
        sefer()->edit();
        QStringList boxes;
        bool openAfterKaydet = false;
        QVERIFY(driveSefer(openSefer, [&](TFrm_Sefer *f) {
            auto *e = child<ValueLineEdit>(f, editor.toLatin1().constData());
            typeInto(e, bad);
            const QString badText = e->text();
            for (auto how : {0, 1}) {
                auto box = answerNextMessageBox(QMessageBox::Ok);
                if (how == 0)
                    QTest::keyClick(e, Qt::Key_Return); // Enter, the form's Tab
                else
                    child<QPushButton>(f, "btn_kaydet")->click();
                QTRY_VERIFY(box->shown);
                boxes << box->text;
                QApplication::setActiveWindow(f);
                QTRY_COMPARE(QApplication::focusWidget(), e);
                QCOMPARE(e->text(), badText);
                QCOMPARE(e->selectedText(), badText);
            }
            openAfterKaydet = f->isVisible();
            QTest::keyClicks(e, good);
            child<QPushButton>(f, "btn_kaydet")->click();
        }));
        QCOMPARE(boxes, QStringList({message, message}));
        QVERIFY(openAfterKaydet);
        QVERIFY(Frm_Sefer.isNull());
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where id = 91 and %1").arg(stored)), 1);
    }

    // Enter and Tab walk the editors in the form's order, from PRIM back to TARIH; no button
    // is reached and Enter presses none.
    void focusOrderAndEnter_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }

    void focusOrderAndEnter()
    {
        QFETCH(int, key);
        QStringList walked;
        bool stillOpen = false;
        QVERIFY(driveSefer(trips::startNewTrip, [&](TFrm_Sefer *f) {
            for (size_t i = 0; i <= std::size(focusOrder); ++i) {
                walked << QApplication::focusWidget()->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            }
            stillOpen = f->isVisible();
            for (QPushButton *b : f->findChildren<QPushButton *>()) {
                QVERIFY(!(b->focusPolicy() & Qt::TabFocus));
                QVERIFY(!b->autoDefault() && !b->isDefault());
            }
            child<QPushButton>(f, "cxButton2")->click();
        }));
        QStringList expected;
        for (const char *n : focusOrder)
            expected << QLatin1String(n);
        expected << QLatin1String(focusOrder[0]);
        QCOMPARE(walked, expected);
        QVERIFY(stillOpen);
        QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 0);
    }

    // İncele: typing is refused and "Kaydet" disabled; afterwards the same trip edits normally.
    void inspectThenEdit()
    {
        seedTrip(51);
        sefer()->setRefuseEdits(true);
        bool saveEnabled = true;
        std::shared_ptr<testsupport::MessageBoxRecord> refusedText, refusedTonnage;
        QString textAfter;
        QVERIFY(driveSefer(inspectSefer, [&](TFrm_Sefer *f) {
            saveEnabled = child<QPushButton>(f, "btn_kaydet")->isEnabled();
            refusedText = answerNextMessageBox(QMessageBox::Ok);
            child(f, "cxDBTextEdit1")->setFocus();
            QTest::keyClick(child(f, "cxDBTextEdit1"), Qt::Key_X);
            QTRY_VERIFY(refusedText->shown);
            textAfter = child<QLineEdit>(f, "cxDBTextEdit1")->text();
            // Refused at the first keystroke, as the row would go into edit state.
            refusedTonnage = answerNextMessageBox(QMessageBox::Ok);
            auto *tonaj = child<QLineEdit>(f, "cxDBCurrencyEdit5");
            QApplication::setActiveWindow(f);
            tonaj->setFocus();
            tonaj->end(false);
            QTest::keyClick(tonaj, Qt::Key_9);
            QTRY_VERIFY(refusedTonnage->shown);
            QCOMPARE(tonaj->text(), QStringLiteral("5"));
            QCOMPARE(sefer()->state(), DataState::Browse);
            // Nor does the key save through the disabled button.
            QTest::keyClick(tonaj, Qt::Key_S, Qt::ControlModifier);
            QVERIFY(f->isVisible());
            child<QPushButton>(f, "cxButton2")->click();
        }));
        QVERIFY(!saveEnabled);
        QCOMPARE(refusedText->icon, QMessageBox::Critical);
        QCOMPARE(textAfter, QStringLiteral("A1"));
        QVERIFY(!sefer()->refusesEdits());
        QCOMPARE(query(QStringLiteral("select evrakno from sefer where id = 51")).toString(), QStringLiteral("A1"));
        QCOMPARE(query(QStringLiteral("select tonaj from sefer where id = 51")).toDouble(), 5.0);

        QVERIFY(sefer()->locate(QStringLiteral("ID"), 51));
        sefer()->edit();
        QVERIFY(driveSefer(openSefer, [&](TFrm_Sefer *f) {
            QVERIFY(child<QPushButton>(f, "btn_kaydet")->isEnabled());
            typeInto(child(f, "cxDBTextEdit1"), QStringLiteral("B2"));
            child<QPushButton>(f, "btn_kaydet")->click();
        }));
        QCOMPARE(query(QStringLiteral("select evrakno from sefer where id = 51")).toString(), QStringLiteral("B2"));
    }

    // Another clerk changes or deletes the trip (committed) while this one has it open: only
    // the column typed here is written, and only while it still holds what was read; else the
    // clerk is told, the form shows what is stored and stays open for the change again.
    void otherClerkMeanwhile_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("evrakno"); // stored after the first "Kaydet"
        QTest::addColumn<double>("tonaj");
        QTest::addColumn<QString>("told");    // part of the message, empty: none
        QTest::newRow("different columns") << "update sefer set tonaj = 7 where id = 61" << "B2" << 7.0 << "";
        QTest::newRow("same column") << "update sefer set evrakno = 'X9' where id = 61" << "X9" << 5.0
                                     << "değiştirildi";
        QTest::newRow("deleted") << "delete from sefer where id = 61" << "" << 0.0 << "silindi";
    }

    void otherClerkMeanwhile()
    {
        QFETCH(QString, other);
        QFETCH(QString, evrakno);
        QFETCH(double, tonaj);
        QFETCH(QString, told);
        seedTrip(61);
        seedTrip(62); // the neighbour a deleted trip's form must not go on to edit
        QVERIFY(sefer()->locate(QStringLiteral("ID"), 61));
        sefer()->edit();
        std::shared_ptr<testsupport::MessageBoxRecord> box;
        bool stayed = false;
        QString shown;
        QVERIFY(driveSefer(openSefer, [&](TFrm_Sefer *f) {
            QPointer<TFrm_Sefer> form = f;
            m_program.execute(other);
            typeInto(child(f, "cxDBTextEdit1"), QStringLiteral("B2"));
            if (!told.isEmpty())
                box = answerNextMessageBox(QMessageBox::Ok);
            child<QPushButton>(f, "btn_kaydet")->click();
            if (told.isEmpty())
                return;
            QTRY_VERIFY(box->shown);
            stayed = form && form->isVisible();
            if (told == QLatin1String("silindi"))
                return;
            shown = child<QLineEdit>(f, "cxDBTextEdit1")->text();
            // Typed again over what is stored now, it is saved.
            typeInto(child(f, "cxDBTextEdit1"), QStringLiteral("C3"));
            child<QPushButton>(f, "btn_kaydet")->click();
        }));
        if (!told.isEmpty())
            QVERIFY2(box->text.contains(told), qPrintable(box->text));
        if (evrakno.isEmpty()) {
            // Nothing left to edit: the form closed instead of showing the neighbour.
            QVERIFY(!stayed);
            QCOMPARE(count(QStringLiteral("select count(*) from sefer where id = 61")), 0);
            QCOMPARE(query(QStringLiteral("select evrakno from sefer where id = 62")).toString(), QStringLiteral("A1"));
            return;
        }
        if (!told.isEmpty())
            QVERIFY(stayed);
        QCOMPARE(query(QStringLiteral("select tonaj from sefer where id = 61")).toDouble(), tonaj);
        if (told.isEmpty()) {
            QCOMPARE(query(QStringLiteral("select evrakno from sefer where id = 61")).toString(), evrakno);
            return;
        }
        QCOMPARE(shown, evrakno);
        QCOMPARE(query(QStringLiteral("select evrakno from sefer where id = 61")).toString(), QStringLiteral("C3"));
    }

    // "Ekle" opens the lookup window over the same dataset: a value saved there is offered at
    // once, a value cancelled there is not, and an unlisted value is refused.
    void ekleOffersSavedValues()
    {
        QString savedTaken, cancelledTaken, unlistedTaken;
        QVERIFY(driveSefer(trips::startNewTrip, [&](TFrm_Sefer *f) {
            auto *semt = child<LookupEdit>(f, "cxDBLookupComboBox1");
            auto addThere = [&](const QString &value, const char *button) {
                QVERIFY(drive<LookupForm>([&] { child<QPushButton>(f, "cxButton4")->click(); },
                                          [&](LookupForm *l) {
                                              QCOMPARE(l->metaObject()->className(), "TFrm_Semt");
                                              child<QPushButton>(l, "cxButton3")->click();
                                              l->dataset()->setValue(QStringLiteral("SEMT"), value);
                                              child<QPushButton>(l, button)->click();
                                          }));
            };
            addThere(QStringLiteral("YENİ SEMT"), "cxButton1");
            // Nothing is filled in on return.
            QVERIFY(sefer()->value(QStringLiteral("SEMT")).isNull());
            typeInto(semt, QStringLiteral("yeni semt"));
            QTest::keyClick(semt, Qt::Key_Return);
            savedTaken = sefer()->value(QStringLiteral("SEMT")).toString();

            addThere(QStringLiteral("İPTAL SEMT"), "cxButton2");
            QApplication::setActiveWindow(f);
            semt->setFocus();
            semt->setText(QStringLiteral("İPTAL SEMT")); // keyClicks types ASCII only
            auto box = answerNextMessageBox(QMessageBox::Ok);
            QTest::keyClick(semt, Qt::Key_Return);
            QTRY_VERIFY(box->shown);
            QCOMPARE(box->text, editors::invalidInputText());
            cancelledTaken = sefer()->value(QStringLiteral("SEMT")).toString();
            QApplication::setActiveWindow(f);
            QTRY_COMPARE(QApplication::focusWidget(), semt);
            QTest::keyClick(semt, Qt::Key_Escape);

            // Typed text that is not listed is never dropped without a word: the clerk is told,
            // and finds it selected where it was typed.
            auto *plaka = child<LookupEdit>(f, "cxDBLookupComboBox6");
            typeInto(plaka, QStringLiteral("99 YOK 1"));
            QCOMPARE(plaka->text(), QStringLiteral("99 YOK 1"));
            box = answerNextMessageBox(QMessageBox::Ok);
            QTest::keyClick(plaka, Qt::Key_Return);
            QTRY_VERIFY(box->shown);
            CHECK_BOX(box, QStringLiteral("Uyarı"));
            unlistedTaken = sefer()->value(QStringLiteral("PLAKA")).toString();
            QApplication::setActiveWindow(f);
            QTRY_COMPARE(QApplication::focusWidget(), plaka);
            QCOMPARE(plaka->selectedText(), QStringLiteral("99 YOK 1"));
            QTest::keyClick(plaka, Qt::Key_Escape);
            QCOMPARE(plaka->text(), QString());
            child<QPushButton>(f, "btn_kaydet")->click();
        }));
        QCOMPARE(savedTaken, QStringLiteral("YENİ SEMT"));
        QCOMPARE(cancelledTaken, QStringLiteral("YENİ SEMT"));
        QCOMPARE(unlistedTaken, QString());
        QCOMPARE(query(QStringLiteral("select semt from sefer")).toString(), QStringLiteral("YENİ SEMT"));
        QCOMPARE(count(QStringLiteral("select count(*) from semt where semt = 'İPTAL SEMT'")), 0);
    }
};

QTEST_MAIN(TestSefer)
#include "sefer_test.moc"
