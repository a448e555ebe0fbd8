/*
 * Checks how forErrorBox finishes a message for display: blanks at the end go, and a full stop
 * follows unless the last character left rules it out. Qt Test pairs forErrorBox_data with
 * forErrorBox by name and runs the latter once per row.
 */
#include "data/errortext.h"

#include <QtTest>

class ErrorTextTest : public QObject
{
    Q_OBJECT
private slots:
    void forErrorBox_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("letter") << "Kayıt bulunamadı" << "Kayıt bulunamadı.";
        QTest::newRow("Turkish letter") << "Geçersiz tarih ş" << "Geçersiz tarih ş.";
        QTest::newRow("digit") << "Hata kodu 335544336" << "Hata kodu 335544336.";
        QTest::newRow("has stop") << "Bitti." << "Bitti.";
        QTest::newRow("closing paren") << "Hata (3)" << "Hata (3)";
        QTest::newRow("exclamation") << "Dikkat!" << "Dikkat!";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("hyphen") << "a-" << "a-";
        // Colon, question mark and slash still get the stop, while the closing paren, exclamation
        // mark, comma, hyphen and quote do not.
        QTest::newRow("colon") << "Alanlar:" << "Alanlar:.";
        QTest::newRow("question mark") << "Emin misiniz?" << "Emin misiniz?.";
        QTest::newRow("quote") << "'x'" << "'x'";
        QTest::newRow("slash") << "a/" << "a/.";
        QTest::newRow("trailing newline") << "Kayıt kilitli\r\n" << "Kayıt kilitli.";
        QTest::newRow("trailing blanks after stop") << "Bitti.  " << "Bitti.";
        QTest::newRow("leading blanks kept") << "  x" << "  x.";
        // Nothing is left to end, so no stop is added either.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << " \n " << "";
    }
    void forErrorBox()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(errortext::forErrorBox(message), expected);
    }
};

QTEST_GUILESS_MAIN(ErrorTextTest)
#include "errortext_test.moc"
