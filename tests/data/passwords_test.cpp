/*
 * Checks that a password is hashed into an Argon2id text, that a typed one is verified against the
 * stored value, and that a stored hash is told apart from clear text. verify handles both kinds: a
 * complete hash is checked as a hash, while other stored text must equal the typed text exactly,
 * case and blanks included.
 */
#include "data/passwords.h"

#include <QtTest>

class PasswordsTest : public QObject
{
    Q_OBJECT
private slots:
    void hashAndVerify()
    {
        const QString stored = passwords::hash("Şifre 123");
        QVERIFY(stored.startsWith("$argon2id$"));
        QVERIFY(passwords::isHashed(stored));
        QVERIFY(passwords::verify("Şifre 123", stored));
        QVERIFY(!passwords::verify("şifre 123", stored)); // case differs
        QVERIFY(!passwords::verify("Şifre 123 ", stored));
        QVERIFY(!passwords::verify("yanlış", stored));
        QVERIFY(!passwords::verify("", stored));
        // A fresh salt each time: same password, different text, both verify.
        const QString again = passwords::hash("Şifre 123");
        QVERIFY(again != stored);
        QVERIFY(passwords::verify("Şifre 123", again));
    }

    // An empty password is valid input for hashing: the empty text then verifies, a single blank
    // does not.
    void emptyPasswordHashes()
    {
        const QString stored = passwords::hash("");
        QVERIFY(passwords::isHashed(stored));
        QVERIFY(passwords::verify("", stored));
        QVERIFY(!passwords::verify(" ", stored));
    }

    void clearText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("matches");
        QTest::newRow("equal") << "gizli" << "gizli" << true;
        QTest::newRow("case differs") << "Gizli" << "gizli" << false;
        QTest::newRow("Turkish case") << "İSTANBUL" << "istanbul" << false;
        QTest::newRow("trailing blank") << "gizli " << "gizli" << false;
        QTest::newRow("stored trailing blank") << "gizli " << "gizli " << true;
        // An empty stored value matches neither an empty entry nor other text, in contrast to the
        // hash of an empty password above.
        QTest::newRow("empty stored, empty typed") << "" << "" << false;
        QTest::newRow("empty stored") << "x" << "" << false;
        QTest::newRow("dollar text") << "$abc" << "$abc" << true;
        // The prefix alone does not make a hash, so this is compared as clear text and matches
        // itself.
        QTest::newRow("argon-like text") << "$argon2id$abc" << "$argon2id$abc" << true;
    }
    void clearText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, matches);
        QCOMPARE(passwords::verify(typed, stored), matches);
    }

    void isHashed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("hashed");
        // A real hash serves as the base, so the damaged rows made from it differ from a valid one
        // in a single respect.
        const QString real = passwords::hash("x");
        QTest::newRow("real hash") << real << true;
        QTest::newRow("argon2i form")
            << "$argon2i$v=19$m=32768,t=4,p=1$c29tZXNhbHRzb21lc2FsdA$"
               "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g"
            << true;
        QTest::newRow("clear") << "gizli" << false;
        QTest::newRow("dollar") << "$gizli" << false;
        QTest::newRow("prefix only") << "$argon2id$" << false;
        // Cutting just after the last $ keeps the parameters and the salt but drops the hash.
        QTest::newRow("no hash part") << real.left(real.lastIndexOf('$') + 1) << false;
        QTest::newRow("blank inside") << QString(real).insert(40, ' ') << false;
        QTest::newRow("trailing blank") << real + " " << false;
        QTest::newRow("other scheme") << "$2y$10$abcdefghijklmnopqrstuv" << false;
    }
    void isHashed()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hashed);
        QCOMPARE(passwords::isHashed(stored), hashed);
    }
};

QTEST_GUILESS_MAIN(PasswordsTest)
#include "passwords_test.moc"
