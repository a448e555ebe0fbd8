/*
 * Runs the settings functions against real files in temporary folders and compares results down to
 * the exact bytes. init() gives each test case and data row an empty Ayarlar folder and points
 * settings::setProgramDir() at its parent, so a file written by one case cannot reach the next.
 * The tests place raw bytes with writeFile(), call the settings function, then check its return
 * value or the bytes that readFile() brings back. Pointer files lie outside that folder and
 * survive init(), so the test that makes them also removes them.
 */
#include "data/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

class SettingsTest : public QObject
{
    Q_OBJECT
private:
    // Acts as the program folder for the whole run. Its Ayarlar subfolder is what init() deletes
    // and makes again.
    QTemporaryDir m_dir;
    QTemporaryDir m_xdg;

    QString settingsDir() const { return m_dir.path() + "/Ayarlar"; }

    // Writes the bytes unchanged, with no text mode that would alter line ends. The file closes
    // when f goes out of scope, so the content is on disk before the settings code reads it. A
    // failed QVERIFY here returns from this helper alone; the calling test runs on, already marked
    // as failed.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(settingsDir() + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // A file that cannot be opened gives a null array, which compares equal to an empty one, so a
    // missing file and an empty file look alike to the callers.
    QByteArray readFile(const QString &name)
    {
        QFile f(settingsDir() + "/" + name);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

private slots:
    void initTestCase()
    {
        // Pointer files of the test's own, never the user's or the computer's.
        QVERIFY(m_xdg.isValid());
        // Both variables must be set before a pointer path is asked for, since
        // installationPointer() expects the system pointer below this folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_xdg.path() + "/user"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_xdg.path() + "/system"));
    }

    // Qt Test calls this before each data row too, which is why "missing file" and similar rows
    // start without the Db_Ayar.ini of the row before.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(settingsDir()).removeRecursively();
        QVERIFY(QDir().mkpath(settingsDir()));
        settings::setProgramDir(m_dir.path());
    }

    void paths()
    {
        QCOMPARE(settings::programDir(), m_dir.path());
        QCOMPARE(settings::settingsPath("Acilis.ini"), m_dir.path() + "/Ayarlar/Acilis.ini");
        // An empty folder name drops the override and brings back the executable's own folder. The
        // next init() sets the override again.
        settings::setProgramDir(QString());
        QCOMPARE(settings::programDir(), QCoreApplication::applicationDirPath());
    }

    void databaseFolder_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // null: no file at all
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << QByteArray() << "";
        QTest::newRow("CRLF") << QByteArray("[DB_YOL]\r\nVeri Tabani Yol=C:\\Kalvora\\Db\r\n")
                              << "C:\\Kalvora\\Db";
        QTest::newRow("LF") << QByteArray("[DB_YOL]\nVeri Tabani Yol=/srv/kalvora\n")
                            << "/srv/kalvora";
        QTest::newRow("server path") << QByteArray("[DB_YOL]\r\nVeri Tabani Yol=sunucu:/veri\r\n")
                                     << "sunucu:/veri";
        QTest::newRow("blanks around =")
            << QByteArray("[DB_YOL]\r\nVeri Tabani Yol = /srv/db \r\n") << "/srv/db";
        QTest::newRow("other sections")
            << QByteArray("[A]\r\nx=1\r\n\r\n[DB_YOL]\r\nVeri Tabani Yol=/db\r\n[B]\r\ny=2\r\n")
            << "/db";
        // Section and key are both matched without regard to case.
        QTest::newRow("section case") << QByteArray("[db_yol]\r\nveri tabani yol=/db\r\n") << "/db";
        QTest::newRow("UTF-8 BOM")
            << QByteArray("\xEF\xBB\xBF[DB_YOL]\r\nVeri Tabani Yol=/veri/\xC5\x9Eirket\r\n")
            << "/veri/Şirket";
        // With no byte order mark the bytes count as Windows-1254: DE is Ş, F0 is ğ, FD is ı and
        // DD is İ.
        QTest::newRow("Windows-1254 letters")
            << QByteArray("[DB_YOL]\r\nVeri Tabani Yol=C:\\\xDE\xF0\xFD\xDD\xE7\xF6\xFC\r\n")
            << "C:\\Şğıİçöü";
        // A key standing before the first section header belongs to no section, so it is not
        // found.
        QTest::newRow("no sections") << QByteArray("Veri Tabani Yol=/db\r\n") << "";
        QTest::newRow("missing key") << QByteArray("[DB_YOL]\r\nYol=/db\r\n") << "";
        QTest::newRow("missing section") << QByteArray("[DB]\r\nVeri Tabani Yol=/db\r\n") << "";
        QTest::newRow("empty file") << QByteArray("") << "";
        // The explicit length is needed because the data starts with a NUL, where the plain
        // constructor would stop and give an empty array. The 20 bytes are the 19 written out plus
        // the literal's closing NUL.
        QTest::newRow("binary garbage")
            << QByteArray("\x00\xFF\xFE[\x01\x02=\x00\n\x80\x81]]]==\r\r\n", 20) << "";
        QTest::newRow("unterminated section")
            << QByteArray("[DB_YOL\r\nVeri Tabani Yol=/db\r\n") << "";
    }
    void databaseFolder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // A null array means no file, while QByteArray("") is empty but not null and so writes a
        // file of zero bytes.
        if (!bytes.isNull())
            writeFile("Db_Ayar.ini", bytes);
        QCOMPARE(settings::databaseFolder(), expected);
    }

    void databaseUser_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not set") << QByteArray("[DB_YOL]\r\nVeri Tabani Yol=/db\r\n") << "SYSDBA";
        QTest::newRow("set") << QByteArray("[DB_YOL]\r\nVeri Tabani Yol=/db\r\nVeri Tabani Kullanici=KALVORA\r\n")
                             << "KALVORA";
        // A value of blanks counts as not set and gives the default user, like a missing key.
        QTest::newRow("blank") << QByteArray("[DB_YOL]\r\nVeri Tabani Kullanici= \r\n") << "SYSDBA";
    }
    void databaseUser()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        writeFile("Db_Ayar.ini", bytes);
        QCOMPARE(settings::databaseUser(), expected);
    }

    void readLoginEntries()
    {
        settings::LoginEntries e = settings::readLoginEntries();
        QCOMPARE(e.animsa, QString());
        QCOMPARE(e.firma, QString());
        QCOMPARE(e.kullanici, QString());

        // The letter A is spelled \x41 after an escape because a hex escape swallows the hex
        // digits that follow: \xC7A would be read as one number.
        writeFile("Acilis.ini",
                  "[ACILIS]\r\nANIMSA=True\r\nFIRMA=\xC7\x41LI\xDE\x4B\x41N\r\nKULLANICI=y\xF6netici\r\n"
                  "SIFRE=eski\r\n");
        e = settings::readLoginEntries();
        QCOMPARE(e.animsa, "True");
        QCOMPARE(e.firma, "ÇALIŞKAN");
        QCOMPARE(e.kullanici, "yönetici");

        // Entries absent from the new file come back empty; nothing is carried over from the read
        // before.
        writeFile("Acilis.ini", "[ACILIS]\nFIRMA=1\n");
        e = settings::readLoginEntries();
        QCOMPARE(e.animsa, QString());
        QCOMPARE(e.firma, "1");
    }

    void writeLoginEntriesExactBytes()
    {
        // There is no file yet, so this fixes the format of a new one: Windows-1254, CRLF line
        // ends, this key order and an empty SIFRE line.
        settings::writeLoginEntries({"True", "ÇALIŞKAN", "şoför"});
        QCOMPARE(readFile("Acilis.ini"),
                 QByteArray("[ACILIS]\r\nANIMSA=True\r\nFIRMA=\xC7\x41LI\xDE\x4B\x41N\r\n"
                            "KULLANICI=\xFEof\xF6r\r\nSIFRE=\r\n"));
        const settings::LoginEntries e = settings::readLoginEntries();
        QCOMPARE(e.firma, "ÇALIŞKAN");
        QCOMPARE(e.kullanici, "şoför");
    }

    void writeKeepsOtherContent()
    {
        writeFile("Acilis.ini", "[GENEL]\r\nDil=TR\r\n\r\n[ACILIS]\r\nANIMSA=False\r\nSIFRE=gizli\r\n"
                                "EK=1\r\n");
        // Keys already present are changed where they stand, and ANIMSA keeps its place. FIRMA and
        // KULLANICI are missing, so they follow the section's last line, EK=1. The old SIFRE value
        // is blanked although the caller passes none.
        settings::writeLoginEntries({"True", "2", "ali"});
        const QByteArray bytes = readFile("Acilis.ini");
        QCOMPARE(bytes, QByteArray("[GENEL]\r\nDil=TR\r\n\r\n[ACILIS]\r\nANIMSA=True\r\n"
                                   "SIFRE=\r\nEK=1\r\nFIRMA=2\r\nKULLANICI=ali\r\n"));
        QVERIFY(!bytes.contains("gizli"));
    }

    void writeKeepsUtf8File()
    {
        // The byte order mark decides the encoding of the write as well: Ş goes out as C5 9E, not
        // as the single byte DE.
        writeFile("Acilis.ini", "\xEF\xBB\xBF[ACILIS]\r\nANIMSA=False\r\n");
        settings::writeLoginEntries({"True", "Ş", ""});
        const QByteArray bytes = readFile("Acilis.ini");
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF[ACILIS]\r\n"));
        QVERIFY(bytes.contains("FIRMA=\xC5\x9E\r\n"));
        QCOMPARE(settings::readLoginEntries().firma, "Ş");
    }

    // A Windows-1254 file cannot hold every character: the write is refused and the file kept,
    // rather than a stand-in being stored that would read back as another name. A UTF-8 file
    // holds them all.
    void writeRefusesWhatTheEncodingCannotHold()
    {
        const QByteArray before("[ACILIS]\r\nANIMSA=False\r\nFIRMA=1\r\n");
        writeFile("Acilis.ini", before);
        bool thrown = false;
        try {
            // U+20BF has no code in Windows-1254. The error must name the entry at fault, and the
            // flag catches a call that returns without throwing.
            settings::writeLoginEntries({"True", "Kalvora \u20BF", "ali"});
        } catch (const std::runtime_error &e) {
            thrown = true;
            QVERIFY(QString::fromUtf8(e.what()).contains("FIRMA"));
        }
        QVERIFY(thrown);
        QCOMPARE(readFile("Acilis.ini"), before);

        writeFile("Acilis.ini", "\xEF\xBB\xBF" + before);
        settings::writeLoginEntries({"True", "Kalvora \u20BF", "ali"});
        QCOMPARE(settings::readLoginEntries().firma, "Kalvora \u20BF");
    }

    void writeWithoutFolderThrows()
    {
        QVERIFY(QDir(settingsDir()).removeRecursively());
        bool thrown = false;
        try {
            settings::writeLoginEntries({"True", "1", "a"});
        } catch (const std::runtime_error &e) {
            thrown = true;
            QVERIFY(QString::fromUtf8(e.what()).contains("Acilis.ini"));
        }
        QVERIFY(thrown);
        // The program never creates the settings folder.
        QVERIFY(!QDir(settingsDir()).exists());
    }

    // An installed program finds its installation through the pointer, the user's before
    // the computer's; a program whose own folder holds Ayarlar keeps using that.
    void installationPointer()
    {
        QTemporaryDir tmp;
        const QString bin = tmp.path() + "/bin";
        QVERIFY(QDir().mkpath(bin));
        QCOMPARE(settings::programDirFor(bin), bin);

        QCOMPARE(settings::pointerFile(settings::PointerScope::System),
                 m_xdg.path() + "/system/kalvora/installation.ini");
        settings::writePointer(settings::PointerScope::System, "/srv/kalvora");
        QCOMPARE(settings::programDirFor(bin), QString("/srv/kalvora"));
        // This target folder is not created, so a pointer's path is returned without having to
        // exist.
        settings::writePointer(settings::PointerScope::User, tmp.path() + "/Kalvora Şirket");
        QCOMPARE(settings::programDirFor(bin), tmp.path() + "/Kalvora Şirket");
        QCOMPARE(settings::readPointer(settings::pointerFile(settings::PointerScope::System)),
                 QString("/srv/kalvora"));

        QVERIFY(QDir().mkpath(bin + "/Ayarlar"));
        QCOMPARE(settings::programDirFor(bin), bin);

        // m_xdg is shared by the whole run and not emptied by init(), so leftover pointers would
        // steer later lookups.
        QVERIFY(QFile::remove(settings::pointerFile(settings::PointerScope::User)));
        QVERIFY(QFile::remove(settings::pointerFile(settings::PointerScope::System)));
        QVERIFY(QDir(bin + "/Ayarlar").removeRecursively());
        QCOMPARE(settings::programDirFor(bin), bin);
    }
};

// Creates a QCoreApplication without a GUI, which applicationDirPath() in paths() needs.
QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"
