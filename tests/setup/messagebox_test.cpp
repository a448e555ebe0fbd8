#include <QApplication>
#include <QtTest>

#include "support/messagebox.h"

class MessageBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void answersBoxesInOrderAndRecordsThem()
    {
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
        auto record = testsupport::answerNextMessageBox(QMessageBox::Yes);
        QMessageBox::information(nullptr, "Bilgi", "Kaydedildi");
        QVERIFY(record->shown);
        QVERIFY(!record->answered);
        QCOMPARE(record->icon, QMessageBox::Information);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "messagebox_test.moc"
