// The company and user windows on a fresh installation, driven through their object names and
// checked through a second connection, the database folder and the login.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "admin/firma_tanimlari.h"
#include "admin/kullanici.h"
#include "admin/rights.h"
#include "app/ana_form.h"
#include "app/giris.h"
#include "data/datamodules.h"
#include "data/passwords.h"
#include "data/services.h"
#include "data/session.h"
#include "support/drive.h"
#include "support/login.h"
#include "support/messagebox.h"
#include "support/tempinstallation.h"
#include "support/widgets.h"
#include "widgets/base/messages.h"
#include "widgets/editors/editors.h"
#include "widgets/editors/verticalgrid.h"
#include "widgets/grid/grid.h"

using testsupport::answerNextMessageBox;
using testsupport::drive;
using testsupport::queryValue;
using testsupport::TempInstallation;
using testsupport::child;
using testsupport::click;
using Mode = AdminForm::Mode;

namespace {

VerticalGrid *vgrid(QWidget *w)
{
    return child<VerticalGrid>(w, "cxDBVerticalGrid1");
}

// Key presses for any text (QTest's own take ASCII only).
void keys(QWidget *e, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// As a user types into a row of the vertical grid: the row focused, the keys, Enter.
void type(QWidget *w, const QString &field, const QString &text)
{
    vgrid(w)->focusRow(field);
    QWidget *e = vgrid(w)->editor(field);
    keys(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// The enabled controls and the tab shown, as the state table has them.
QString stateOf(AdminForm *w)
{
    const bool grid = vgrid(w)->isEnabled(), kaydet = child<QPushButton>(w, "cxButton5")->isEnabled(),
               vazgec = child<QPushButton>(w, "cxButton6")->isEnabled(),
               kapat = child<QPushButton>(w, "cxButton4")->isEnabled();
    const int tab = child<QTabWidget>(w, "cxPageControl1")->currentIndex();
    if (!grid && !kaydet && !vazgec && kapat && tab == 0 && w->mode() == Mode::Browsing)
        return QStringLiteral("browsing");
    if (grid && kaydet && vazgec && !kapat && tab == 1)
        return w->mode() == Mode::Adding ? QStringLiteral("adding")
                                         : w->mode() == Mode::Changing ? QStringLiteral("changing") : "?";
    return QStringLiteral("grid %1 kaydet %2 vazgec %3 kapat %4 tab %5")
        .arg(grid).arg(kaydet).arg(vazgec).arg(kapat).arg(tab);
}

void render(QWidget *w, const QString &name)
{
    w->grab().save(QStringLiteral(KALVORA_TEST_OUTPUT_DIR "/") + name + QStringLiteral(".png"));
}

QStringList filesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QRegularExpression dataName(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}$"));

} // namespace

class AdminTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempInstallation> m_inst;

    void start(TempInstallation::Mode mode = TempInstallation::Mode::Embedded)
    {
        m_inst = std::make_unique<TempInstallation>(mode);
        QVERIFY2(m_inst->isValid(), qPrintable(m_inst->errorString()));
        auto *module = new TFrm_DataModule_Firma(qApp);
        module->IBDatabase->setCredentials(m_inst->credentials());
        module->IBDatabase->open(m_inst->companyDatabase());
        session::setUser(session::User{m_inst->installation().userId, TempInstallation::userName});
    }

    QVariant value(const QString &sql)
    {
        auto c = m_inst->openCompany();
        return queryValue(c.get(), sql);
    }
    void execute(const QString &sql)
    {
        auto c = m_inst->openCompany();
        c->executeImmediate(sql);
    }
    QString dbFolder() const { return fb::DatabaseLocation::of(m_inst->dbFolder()).path; }

    // Logs in the way a user does; the data database the main window came up on, or empty.
    QString logIn(const QString &company, const QString &user, const QString &password)
    {
        delete Frm_DataModule_Firma;
        delete Frm_DataModule;
        TFrm_Giris giris;
        giris.show();
        testsupport::fillLogin(&giris, company, user, password);
        auto refused = answerNextMessageBox(QMessageBox::Ok, 300);
        click(&giris, "cxButton1");
        if (!Frm_Ana_Form || refused->shown)
            return QString();
        return QFileInfo(Frm_DataModule->IBDatabase->fileName()).canonicalFilePath();
    }

    int users() { return value(QStringLiteral("select count(*) from kullanici")).toInt(); }

private slots:
    void init() { start(); }

    void cleanup()
    {
        delete Frm_Ana_Form.data();
        delete Frm_DataModule;
        delete Frm_DataModule_Firma;
        session::setUser(std::nullopt);
        m_inst.reset();
    }

    // Adding a company makes its data database, a copy of the template named after the time
    // of day, and the login opens it; every state of the window shows as its table says.
    void addCompanyAndLogIn()
    {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QString states;
        QVERIFY(drive<TFrm_Firma_Tanimlari>(openFirma_Tanimlari, [&](TFrm_Firma_Tanimlari *w) {
            QCOMPARE(w->objectName(), QStringLiteral("TFrm_Firma_Tanimlari"));
            QCOMPARE(w->windowTitle(), QStringLiteral("Firma Bilgisi"));
            states += stateOf(w);
            render(w, "firma_browsing");
            click(w, "cxButton1");
            states += " " + stateOf(w);
            QCOMPARE(vgrid(w)->currentField(), QStringLiteral("FIRMA_KODU"));
            type(w, "FIRMA_KODU", "YENİ");
            QCOMPARE(vgrid(w)->currentField(), QStringLiteral("UNVANI"));
            type(w, "UNVANI", "Yeni Nakliyat A.Ş.");
            render(w, "firma_adding");
            click(w, "cxButton5");
            states += " " + stateOf(w);
            click(w, "cxButton2");
            states += " " + stateOf(w);
            render(w, "firma_changing");
            click(w, "cxButton6");
            click(w, "cxButton4");
        }));
        QCOMPARE(states, QStringLiteral("browsing adding browsing changing"));
        QVERIFY(!Frm_Firma_Tanimlari);

        QCOMPARE(value("select count(*) from firma_tanim").toInt(), 2);
        const QString name = value("select data_yol from firma_tanim where firma_kodu = 'YENİ'").toString();
        QVERIFY2(dataName.match(name).hasMatch(), qPrintable(name));
        // The time of the save, or a second on when the first company's database has its name;
        // the clock may pass midnight (and the year) meanwhile.
        const QDateTime after = QDateTime::currentDateTime().addSecs(2);
        const QTime madeAt = QTime::fromString(name.mid(5), "HH_mm_ss");
        int since = before.time().secsTo(madeAt);
        if (since < 0)
            since += 24 * 3600;
        QVERIFY2(madeAt.isValid() && since <= before.secsTo(after), qPrintable(name));
        QVERIFY2(name.left(4).toInt() == before.date().year() || name.left(4).toInt() == after.date().year(),
                 qPrintable(name));
        const QString file = m_inst->dbFolder() + "/" + name + ".FDB";
        QCOMPARE(readAll(file), readAll(m_inst->templateDatabase()));
        QCOMPARE(value("select unvani from firma_tanim where firma_kodu = 'YENİ'").toString(),
                 QStringLiteral("Yeni Nakliyat A.Ş."));

        QCOMPARE(logIn("YENİ", TempInstallation::userName, TempInstallation::password),
                 QFileInfo(file).canonicalFilePath());
        for (const char *entry : {"actSirketim", "actKullanici"})
            QVERIFY(Frm_Ana_Form->findChild<QAction *>(QLatin1String(entry))->isEnabled());
    }

    // "Vazgeç" after "Firma Ekle" leaves no company and no file; the drawn key is spent.
    void addThenCancel()
    {
        const QStringList files = filesOf(dbFolder());
        const int key = value("select gen_id(gen_firma_tanim_id, 0) from rdb$database").toInt();
        QVERIFY(drive<TFrm_Firma_Tanimlari>(openFirma_Tanimlari, [&](TFrm_Firma_Tanimlari *w) {
            click(w, "cxButton1");
            type(w, "FIRMA_KODU", "GEÇİCİ");
            QCOMPARE(w->dataset()->rowCount(), 2);
            click(w, "cxButton6");
            QCOMPARE(stateOf(w), QStringLiteral("browsing"));
            QCOMPARE(w->dataset()->rowCount(), 1);
            click(w, "cxButton4");
        }));
        QCOMPARE(value("select count(*) from firma_tanim").toInt(), 1);
        QCOMPARE(filesOf(dbFolder()), files);
        QCOMPARE(value("select gen_id(gen_firma_tanim_id, 0) from rdb$database").toInt(), key + 1);
    }

    // An empty code is refused in both modes: nothing is made or committed, the state stays.
    void emptyCodeRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("state");
        QTest::newRow("adding") << "cxButton1" << "adding";
        QTest::newRow("changing") << "cxButton2" << "changing";
    }
    void emptyCodeRefused()
    {
        QFETCH(QString, button);
        QFETCH(QString, state);
        const QStringList files = filesOf(dbFolder());
        std::shared_ptr<testsupport::MessageBoxRecord> box;
        QVERIFY(drive<TFrm_Firma_Tanimlari>(openFirma_Tanimlari, [&](TFrm_Firma_Tanimlari *w) {
            click(w, button.toLatin1());
            // The row's code emptied, as a user does it.
            vgrid(w)->focusRow("FIRMA_KODU");
            QTest::keyClick(vgrid(w)->editor("FIRMA_KODU"), Qt::Key_Backspace);
            box = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton5");
            QCOMPARE(stateOf(w), state);
            click(w, "cxButton6");
            click(w, "cxButton4");
        }));
        CHECK_BOX(box, messages::programTitle(), QStringLiteral("Firma kodu boş bırakılamaz"), QMessageBox::NoIcon);
        QCOMPARE(value("select list(firma_kodu) from firma_tanim").toString(), TempInstallation::companyCode);
        QCOMPARE(filesOf(dbFolder()), files);
    }

    // Changing a company writes its row only: no file is made and its database keeps its name.
    void changeTouchesNoFile()
    {
        const QStringList files = filesOf(dbFolder());
        QVERIFY(drive<TFrm_Firma_Tanimlari>(openFirma_Tanimlari, [&](TFrm_Firma_Tanimlari *w) {
            click(w, "cxButton2");
            type(w, "UNVANI", "Demo Hafriyat");
            type(w, "GSM", "5321234567");
            auto *notes = qobject_cast<MemoEdit *>(vgrid(w)->editor("NOTLAR"));
            notes->showPopup();
            notes->popupText()->setPlainText("Banka: Ziraat\nŞube: Kadıköy");
            notes->popup()->findChild<QPushButton *>("okButton")->click();
            QVERIFY(!vgrid(w)->editor("DATA_YOL")->focusPolicy());
            click(w, "cxButton5");
            click(w, "cxButton4");
        }));
        QCOMPARE(value("select unvani || '|' || gsm || '|' || data_yol from firma_tanim").toString(),
                 "Demo Hafriyat|(532)123-4567|" + m_inst->installation().dataName);
        QCOMPARE(value("select notlar from firma_tanim").toString(), QStringLiteral("Banka: Ziraat\nŞube: Kadıköy"));
        QCOMPARE(filesOf(dbFolder()), files);
    }

    // "Gsm No" takes a number whose required digits are all there, or nothing at all; a
    // partial number is refused where it was typed, and "Kaydet" refuses it again and stores
    // nothing.
    void gsmMask_data()
    {
        QTest::addColumn<QString>("typed"); // empty: the Delete key
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QString>("stored");
        QTest::newRow("whole number") << "5321234567" << 0 << "(532)123-4567";
        QTest::newRow("last digits missing") << "5321234" << 2 << "(212)555-1234";
        QTest::newRow("one digit") << "5" << 2 << "(212)555-1234";
        QTest::newRow("emptied") << "" << 0 << "<null>";
    }
    void gsmMask()
    {
        QFETCH(QString, typed);
        QFETCH(int, refusals);
        QFETCH(QString, stored);
        execute(QStringLiteral("update firma_tanim set gsm = '(212)555-1234'"));
        QStringList boxes;
        QString state;
        QVERIFY(drive<TFrm_Firma_Tanimlari>(openFirma_Tanimlari, [&](TFrm_Firma_Tanimlari *w) {
            click(w, "cxButton2");
            auto *gsm = qobject_cast<MaskEdit *>(vgrid(w)->editor("GSM"));
            QVERIFY(gsm);
            // Armed only where a box must come: the answerer takes any modal window for one.
            auto answer = [&] {
                auto box = refusals ? answerNextMessageBox(QMessageBox::Ok) : nullptr;
                return [box, &boxes] {
                    if (box && box->shown)
                        boxes << box->text;
                };
            };
            auto enter = answer();
            if (typed.isEmpty()) {
                vgrid(w)->focusRow("GSM");
                QTest::keyClick(gsm, Qt::Key_Delete);
                QTest::keyClick(gsm, Qt::Key_Return);
            } else {
                type(w, "GSM", typed);
            }
            QTest::qWait(400);
            enter();
            if (refusals > 0) {
                QApplication::setActiveWindow(w);
                QTRY_COMPARE(vgrid(w)->currentField(), QStringLiteral("GSM"));
                QVERIFY(!gsm->selectedText().isEmpty());
            }
            auto kaydet = answer();
            click(w, "cxButton5");
            QTest::qWait(400);
            kaydet();
            state = stateOf(w);
            if (state != QLatin1String("browsing"))
                click(w, "cxButton6");
            click(w, "cxButton4");
        }));
        QCOMPARE(boxes, QStringList(refusals, editors::invalidInputText()));
        QCOMPARE(state, refusals ? QStringLiteral("changing") : QStringLiteral("browsing"));
        QCOMPARE(value("select coalesce(gsm, '<null>') from firma_tanim").toString(), stored);
    }

    // A name taken by a file (in any case of extension) or by a company is passed over second
    // by second; no file is overwritten.
    void nameTakenWithinTheSecond()
    {
        const QDateTime now = QDateTime::currentDateTime();
        auto nameAt = [&](int s) { return now.addSecs(s).toString("yyyy_HH_mm_ss"); };
        for (int s = 0; s < 6; ++s) {
            QFile f(dbFolder() + "/" + nameAt(s) + (s % 2 ? ".fdb" : ".FDB"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("başkasının");
        }
        execute("insert into firma_tanim (id, firma_kodu, data_yol) values (100, 'ESKİ', '" + nameAt(6) + "')");
        QVERIFY(drive<TFrm_Firma_Tanimlari>(openFirma_Tanimlari, [&](TFrm_Firma_Tanimlari *w) {
            click(w, "cxButton1");
            type(w, "FIRMA_KODU", "ÜÇÜNCÜ");
            click(w, "cxButton5");
            click(w, "cxButton4");
        }));
        QCOMPARE(value("select data_yol from firma_tanim where firma_kodu = 'ÜÇÜNCÜ'").toString(), nameAt(7));
        for (int s = 0; s < 6; ++s)
            QCOMPARE(readAll(dbFolder() + "/" + nameAt(s) + (s % 2 ? ".fdb" : ".FDB")), QByteArray("başkasının"));
    }

    // A data database that cannot be made is an error with its reason; nothing is stored and
    // the window stays adding, so that the save succeeds once the cause is mended.
    void failedCopyStoresNothing()
    {
        const QStringList files = filesOf(dbFolder());
        const QString away = m_inst->templateDatabase() + ".kayıp";
        QVERIFY(QFile::rename(m_inst->templateDatabase(), away));
        std::shared_ptr<testsupport::MessageBoxRecord> box;
        QVERIFY(drive<TFrm_Firma_Tanimlari>(openFirma_Tanimlari, [&](TFrm_Firma_Tanimlari *w) {
            click(w, "cxButton1");
            type(w, "FIRMA_KODU", "YENİ");
            box = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton5");
            QCOMPARE(stateOf(w), QStringLiteral("adding"));
            QCOMPARE(value("select count(*) from firma_tanim").toInt(), 1);
            QCOMPARE(filesOf(dbFolder()), files);

            QVERIFY(QFile::rename(away, m_inst->templateDatabase()));
            click(w, "cxButton5");
            QCOMPARE(stateOf(w), QStringLiteral("browsing"));
            click(w, "cxButton4");
        }));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QVERIFY2(box->text.contains("Boş veri tabanı bulunamadı") && box->text.contains("DATA.FDB"),
                 qPrintable(box->text));
        QCOMPARE(value("select count(*) from firma_tanim where data_yol is not null").toInt(), 2);
    }

    // Through a server the new company's database is the server's restore of the template,
    // with the template's rows.
    void addCompanyOnAServer()
    {
        if (!testsupport::serverAvailable())
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        cleanup();
        start(TempInstallation::Mode::Server);
        {
            auto t = m_inst->open(m_inst->templateDatabase());
            t->executeImmediate("insert into plent values (1, 'Merkez Plent')");
        }
        QVERIFY(drive<TFrm_Firma_Tanimlari>(openFirma_Tanimlari, [&](TFrm_Firma_Tanimlari *w) {
            click(w, "cxButton1");
            type(w, "FIRMA_KODU", "SUNUCU");
            click(w, "cxButton5");
            QCOMPARE(stateOf(w), QStringLiteral("browsing"));
            click(w, "cxButton4");
        }));
        const QString name = value("select data_yol from firma_tanim where firma_kodu = 'SUNUCU'").toString();
        QVERIFY2(dataName.match(name).hasMatch(), qPrintable(name));
        auto made = m_inst->open(m_inst->dbFolder() + "/" + name + ".FDB");
        QCOMPARE(queryValue(made.get(), "select plent from plent").toString(), QStringLiteral("Merkez Plent"));
        QCOMPARE(queryValue(made.get(), "select count(*) from rdb$procedures").toInt(), 4);
    }

    // A new user is stored with the hash of the typed password, never the text, and logs in
    // with it; the list and the definition row show mask characters only.
    void addUserAndLogIn()
    {
        QString states, listed, shown;
        QVERIFY(drive<TFrm_Kullanici>(openKullanici, [&](TFrm_Kullanici *w) {
            QCOMPARE(w->objectName(), QStringLiteral("TFrm_Kullanici"));
            QCOMPARE(w->windowTitle(), QStringLiteral("Kullanıcı Bilgisi"));
            states += stateOf(w);
            render(w, "kullanici_browsing");
            click(w, "cxButton1");
            states += " " + stateOf(w);
            QCOMPARE(w->dataset()->value("YONETICI").toString(), QStringLiteral("False"));
            type(w, "KULLANICI_ADI", "mehmet");
            type(w, "SIFRE", "Parola.1");
            render(w, "kullanici_adding");
            click(w, "cxButton5");
            states += " " + stateOf(w);
            click(w, "cxButton2");
            states += " " + stateOf(w);
            shown = qobject_cast<QLineEdit *>(vgrid(w)->editor("SIFRE"))->text();
            render(w, "kullanici_changing");
            click(w, "cxButton6");
            GridView *list = child<Grid>(w, "cxGrid1")->view();
            for (int r = 0; r < list->rowCount(); ++r)
                listed += list->displayText(r, list->column("cxGrid1DBTableView1SIFRE")) + ";";
            click(w, "cxButton4");
        }));
        QCOMPARE(states, QStringLiteral("browsing adding browsing changing"));
        const QString sifre = value("select sifre from kullanici where kullanici_adi = 'mehmet'").toString();
        QVERIFY(passwords::isHashed(sifre));
        QVERIFY(passwords::verify("Parola.1", sifre));
        QCOMPARE(value("select yonetici from kullanici where kullanici_adi = 'mehmet'").toString(), "False");
        QCOMPARE(listed, QString(8, QChar(0x25CF)) + ";" + QString(8, QChar(0x25CF)) + ";");
        QVERIFY(!shown.contains('$') && !shown.contains("Parola"));
        QVERIFY(!logIn(TempInstallation::companyCode, "mehmet", "Parola.1").isEmpty());
    }

    // A new name without touching "Şifre" keeps the stored password.
    void renameKeepsPassword()
    {
        const QString before = value("select sifre from kullanici").toString();
        QVERIFY(drive<TFrm_Kullanici>(openKullanici, [&](TFrm_Kullanici *w) {
            click(w, "cxButton2");
            type(w, "KULLANICI_ADI", "yönetici");
            // Passing through the password row without typing keeps it.
            QCOMPARE(vgrid(w)->currentField(), QStringLiteral("SIFRE"));
            QTest::keyClick(vgrid(w)->editor("SIFRE"), Qt::Key_Return);
            click(w, "cxButton5");
            click(w, "cxButton4");
        }));
        QCOMPARE(value("select kullanici_adi || '|' || sifre from kullanici").toString(), "yönetici|" + before);
        QVERIFY(!logIn(TempInstallation::companyCode, "yönetici", TempInstallation::password).isEmpty());
    }

    // Another clerk renamed or deleted the user (committed) after this window read it: the
    // rename here writes nothing and says so; the row shown is what is stored.
    void otherClerkMeanwhile_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("stored"); // the user's name afterwards, empty: gone
        QTest::addColumn<QString>("told");
        QTest::newRow("same column") << "update kullanici set kullanici_adi = 'b-adı' where id = 50"
                                     << "b-adı" << "değiştirildi";
        QTest::newRow("B deletes") << "delete from kullanici where id = 50" << "" << "silindi";
    }

    void otherClerkMeanwhile()
    {
        QFETCH(QString, other);
        QFETCH(QString, stored);
        QFETCH(QString, told);
        execute("insert into kullanici (id, kullanici_adi, sifre, yonetici) values (50, 'kâtip', 'x', 'False')");
        std::shared_ptr<testsupport::MessageBoxRecord> box;
        QString shown = QStringLiteral("?");
        QVERIFY(drive<TFrm_Kullanici>(openKullanici, [&](TFrm_Kullanici *w) {
            QVERIFY(w->dataset()->locate("KULLANICI_ADI", QStringLiteral("kâtip")));
            click(w, "cxButton2");
            type(w, "KULLANICI_ADI", "a-adı");
            execute(other);
            box = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton5");
            QTRY_VERIFY(box->shown);
            QVERIFY(w->isVisible());
            shown = w->dataset()->locate("ID", 50) ? w->dataset()->value("KULLANICI_ADI").toString() : QString();
            click(w, "cxButton6");
            click(w, "cxButton4");
        }));
        QVERIFY2(box->text.contains(told), qPrintable(box->text));
        QCOMPARE(shown, stored);
        QCOMPARE(value("select kullanici_adi from kullanici where id = 50").toString(), stored);
    }

    void emptyNameOrPasswordRefused()
    {
        std::shared_ptr<testsupport::MessageBoxRecord> box;
        QVERIFY(drive<TFrm_Kullanici>(openKullanici, [&](TFrm_Kullanici *w) {
            click(w, "cxButton1");
            type(w, "KULLANICI_ADI", "şifresiz");
            box = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton5");
            QCOMPARE(stateOf(w), QStringLiteral("adding"));
            click(w, "cxButton6");
            click(w, "cxButton4");
        }));
        QCOMPARE(box->text, QStringLiteral("Kullanıcı Adı ve Şifre  Boş Bırakılamaz"));
        QCOMPARE(users(), 1);
    }

    // With no user left the window does not close; it does once one is added and saved.
    // (An installation without administrators: the last one could not be deleted.)
    void deleteEveryUserThenClose()
    {
        execute("update kullanici set yonetici = 'False'");
        std::shared_ptr<testsupport::MessageBoxRecord> asked, refused;
        bool closedEmpty = true;
        QVERIFY(drive<TFrm_Kullanici>(openKullanici, [&](TFrm_Kullanici *w) {
            asked = answerNextMessageBox(QMessageBox::Yes);
            click(w, "cxButton3");
            QCOMPARE(w->dataset()->rowCount(), 0);
            refused = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton4");
            closedEmpty = !w->isVisible();
            click(w, "cxButton1");
            type(w, "KULLANICI_ADI", "yeni");
            type(w, "SIFRE", "Yeni.Parola");
            click(w, "cxButton5");
            click(w, "cxButton4");
        }));
        CHECK_BOX(asked, QStringLiteral("Bilgi"), QStringLiteral("Kullanıcı kaydını silmek istiyor musunuz ?"), QMessageBox::Warning);
        QCOMPARE(refused->text, QStringLiteral("Kullanıcı ekleyiniz"));
        QVERIFY(!closedEmpty);
        QVERIFY(!Frm_Kullanici);
        QCOMPARE(value("select list(kullanici_adi) from kullanici").toString(), QStringLiteral("yeni"));
    }

    // A deletion waits uncommitted only while the user window shows it: "Kapat" asks the
    // window's question, Yes stores it, No undoes it; nothing is left for the company window
    // or for the end of the program to decide.
    void deletionEndsWithTheWindow_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("Yes stores") << true << 1;
        QTest::newRow("No undoes") << false << 2;
    }
    void deletionEndsWithTheWindow()
    {
        QFETCH(bool, answer);
        QFETCH(int, left);
        execute("insert into kullanici (id, kullanici_adi, sifre, yonetici) values (50, 'kâtip', 'x', 'False')");
        std::shared_ptr<testsupport::MessageBoxRecord> asked;
        QVERIFY(drive<TFrm_Kullanici>(openKullanici, [&](TFrm_Kullanici *w) {
            QVERIFY(w->dataset()->locate("KULLANICI_ADI", QStringLiteral("kâtip")));
            answerNextMessageBox(QMessageBox::Yes);
            click(w, "cxButton3");
            QCOMPARE(users(), 2); // pending, not yet stored
            asked = answerNextMessageBox(answer ? QMessageBox::Yes : QMessageBox::No);
            click(w, "cxButton4");
        }));
        QVERIFY(asked->shown);
        QCOMPARE(asked->text, QStringLiteral("Yaptığınız değişiklikleri kaydetmek istiyor musunuz?"));
        QVERIFY(!Frm_DataModule_Firma->IBTransaction->hasWork());
        QCOMPARE(users(), left);
    }

    // Work that no window ended is undone when the program ends, never stored unasked.
    void exitStoresNothingUnasked()
    {
        Dataset *users_ = Frm_DataModule_Firma->Tbl_Kullanici;
        users_->open();
        QVERIFY(users_->locate("KULLANICI_ADI", TempInstallation::userName));
        users_->edit();
        users_->setValue(QStringLiteral("KULLANICI_ADI"), QStringLiteral("başka"));
        users_->post();
        delete Frm_DataModule_Firma; // the program ends
        QCOMPARE(value("select list(kullanici_adi) from kullanici").toString(), TempInstallation::userName);
    }

    // Once there is an administrator, only administrators open the two windows, and the last
    // one can be neither unticked (however the row is posted) nor deleted.
    void administratorRules()
    {
        execute("insert into kullanici (id, kullanici_adi, sifre, yonetici) values (50, 'kâtip', 'x', 'False')");
        const qint64 adminId = m_inst->installation().userId;
        session::setUser(session::User{50, "kâtip"});
        for (void (*open)() : {openKullanici, openFirma_Tanimlari}) {
            auto box = answerNextMessageBox(QMessageBox::Ok);
            open();
            QCOMPARE(box->text, rights::administratorsOnlyText());
            QCOMPARE(box->icon, QMessageBox::NoIcon);
        }
        QVERIFY(!Frm_Kullanici && !Frm_Firma_Tanimlari);

        session::setUser(session::User{adminId, TempInstallation::userName});
        QStringList said;
        QVERIFY(drive<TFrm_Kullanici>(openKullanici, [&](TFrm_Kullanici *w) {
            Dataset *users = w->dataset();
            QVERIFY(users->locate("ID", adminId));
            auto box = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton3");
            said << box->text;

            click(w, "cxButton2");
            child<QCheckBox>(vgrid(w), "YONETICI")->click();
            box = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton5");
            said << box->text;
            QCOMPARE(stateOf(w), QStringLiteral("changing"));
            // Moving the list to another user would post the row: refused alike.
            box = answerNextMessageBox(QMessageBox::Ok);
            GridView *list = child<Grid>(w, "cxGrid1")->view();
            list->setCurrentSourceRow(users->currentRow() == 0 ? 1 : 0);
            said << box->text;
            QCOMPARE(users->value("ID").toLongLong(), adminId);
            click(w, "cxButton6");

            // With a second administrator the first may stop being one.
            QVERIFY(users->locate("ID", 50));
            click(w, "cxButton2");
            child<QCheckBox>(vgrid(w), "YONETICI")->click();
            click(w, "cxButton5");
            QVERIFY(users->locate("ID", adminId));
            click(w, "cxButton2");
            child<QCheckBox>(vgrid(w), "YONETICI")->click();
            click(w, "cxButton5");
            QCOMPARE(stateOf(w), QStringLiteral("browsing"));
            click(w, "cxButton4");
        }));
        QCOMPARE(said, QStringList({rights::lastAdministratorDeleteText(), rights::lastAdministratorFlagText(),
                                    rights::lastAdministratorFlagText()}));
        QCOMPARE(value("select list(kullanici_adi || '=' || yonetici) from (select * from kullanici order by id)").toString(),
                 "admin=False,kâtip=True");

        // An installation that has no administrator is open to everyone.
        execute("update kullanici set yonetici = 'False'");
        QVERIFY(drive<TFrm_Kullanici>(openKullanici, [&](TFrm_Kullanici *w) { click(w, "cxButton4"); }));
    }
};

QTEST_MAIN(AdminTest)
#include "admin_test.moc"
