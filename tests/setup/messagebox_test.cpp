/*
 * Checks the helpers that other tests use to answer modal message boxes, compare what a box said
 * and find a control in a window. An answer is armed before the box opens, because the QMessageBox
 * calls return only once somebody has closed the box; the record handed back at arming is filled
 * in when the box appears. Several armed answers are used up in the order they were made. A
 * missing control ends the process, so that case is run in a second copy of this program.
 */
#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "support/messagebox.h"
#include "support/widgets.h"

class MessageBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void answersBoxesInOrderAndRecordsThem()
    {
        // Both answers are waiting before the first box opens, so the No must go to the question
        // and the Ok must be kept for the warning.
        auto first = testsupport::answerNextMessageBox(QMessageBox::No);
        auto second = testsupport::answerNextMessageBox(QMessageBox::Ok);
        QCOMPARE(QMessageBox::question(nullptr, "Onay", "Kayıt silinsin mi?",
                                       QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);
        QCOMPARE(QMessageBox::warning(nullptr, "Uyarı", "Tarih boş olamaz"), QMessageBox::Ok);

        QVERIFY(first->shown && first->answered);
        QCOMPARE(first->caption, QString("Onay"));
        QCOMPARE(first->text, QString("Kayıt silinsin mi?"));
        QCOMPARE(first->icon, QMessageBox::Question);
        QVERIFY(second->shown && second->answered);
        QCOMPARE(second->caption, QString("Uyarı"));
        QCOMPARE(second->icon, QMessageBox::Warning);
    }

    void boxOpenedLaterIsStillAnswered()
    {
        auto record = testsupport::answerNextMessageBox(QMessageBox::Yes);
        // The box comes only after the event loop has run a while.
        QMessageBox::StandardButton result = QMessageBox::NoButton;
        // The timer fires inside the event loop that QTRY_COMPARE runs, and the box then runs a
        // loop of its own until it is answered.
        QTimer::singleShot(100, this, [&] {
            result = QMessageBox::question(nullptr, "Onay", "Devam?",
                                           QMessageBox::Yes | QMessageBox::No);
        });
        QTRY_COMPARE(result, QMessageBox::Yes);
        QVERIFY(record->shown);
    }

    // The box still closes, so that a test expecting the wrong box fails instead of hanging.
    void boxWithoutTheButtonIsClosedUnanswered()
    {
        // The information box below has only an Ok button, so the Yes asked for here cannot be
        // pressed.
        auto record = testsupport::answerNextMessageBox(QMessageBox::Yes);
        QMessageBox::information(nullptr, "Bilgi", "Kaydedildi");
        QVERIFY(record->shown);
        QVERIFY(!record->answered);
        QCOMPARE(record->icon, QMessageBox::Information);
    }

    // A file dialog (or an editing window) before the box is not the box: it stays open for
    // its own helper, and the box after it is answered.
    void otherModalWindowsAreLeftAlone()
    {
        auto record = testsupport::answerNextMessageBox(QMessageBox::Ok);
        QFileDialog dialog;
        // With Qt's own dialog the helper meets a modal widget of this process; a native one would
        // not test it.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        bool stillOpen = false;
        // The 300 ms give the helper time to close the dialog by mistake, which stillOpen would
        // then show.
        QTimer::singleShot(300, &dialog, [&] {
            stillOpen = dialog.isVisible();
            dialog.reject();
        });
        dialog.exec();
        QVERIFY(stillOpen);
        QVERIFY(!record->shown);
        QMessageBox::information(nullptr, "Bilgi", "Kaydedildi");
        CHECK_BOX(record, "Bilgi", "Kaydedildi", QMessageBox::Information);
    }

    // The box check names each part that differs, and a box never shown.
    void boxCheckNamesWhatDiffers()
    {
        testsupport::MessageBoxRecord r;
        QVERIFY(testsupport::boxMismatch(r, "Bilgi").contains("no message box"));
        r.shown = true;
        r.caption = "Bilgi";
        r.text = "Kaydedildi";
        r.icon = QMessageBox::Information;
        QCOMPARE(testsupport::boxMismatch(r, "Bilgi", "Kaydedildi", QMessageBox::Information), QString());
        // Parts that are left out are not compared, nor is the null text passed further down.
        QCOMPARE(testsupport::boxMismatch(r, "Bilgi"), QString());
        QVERIFY(testsupport::boxMismatch(r, "Uyarı").contains("caption"));
        QVERIFY(testsupport::boxMismatch(r, "Bilgi", "Kaydedilmedi").contains("text"));
        QVERIFY(testsupport::boxMismatch(r, "Bilgi", QString(), QMessageBox::Warning).contains("icon"));
    }

    // A missing control ends the run naming it and the window.
    void missingChildIsNamed()
    {
        // Only the second copy has this variable. Without the branch each copy would start another
        // one.
        if (qEnvironmentVariableIsSet("KALVORA_CHILD_PROBE")) {
            QWidget w;
            w.setObjectName("Frm_Deneme");
            testsupport::child<QPushButton>(&w, "btn_yok");
            return;
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KALVORA_CHILD_PROBE", "1");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The argument limits the copy to this one slot.
        p.start(QCoreApplication::applicationFilePath(), {"missingChildIsNamed"});
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAll());
        // Had the lookup returned, the copy would have passed with exit code 0 and failed this
        // check.
        QVERIFY(p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0);
        QVERIFY2(out.contains("no QPushButton \"btn_yok\" in QWidget \"Frm_Deneme\""), qPrintable(out));
    }
};

QTEST_MAIN(MessageBoxTest)
#include "messagebox_test.moc"
