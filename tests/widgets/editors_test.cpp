// The data-aware editors: typed input through masks and formats, empty values, the Delete
// key, the texts of refused input, the live format change of a number editor, and lookups
// over a real dataset on a fresh installation.

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "data/datamodules.h"
#include "data/formats.h"
#include "support/messagebox.h"
#include "support/program.h"
#include "support/tempinstallation.h"
#include "widgets/editors/editors.h"

using testsupport::answerNextMessageBox;

namespace {

// The editor set-ups the test tables choose between. Rows carry the choice as an int column and
// typedInput casts it back. Phone and PhoneDigits differ just in the middle field of their edit
// mask.
enum class Kind { Date, Time, Number, Money, Phone, PhoneDigits };

// Builds the editor for a kind as a child of `parent`, which owns it; cleanup deletes it after the
// data row. `def` matters to Kind::Number alone and is handed over by address, so it has to
// outlive the editor. The other kinds ignore it, which lets typedInput pass m_quantity for every
// row.
ValueLineEdit *make(Kind kind, QWidget *parent, NumberDefinition *def = nullptr)
{
    switch (kind) {
    case Kind::Date: return new DateEdit(parent);
    case Kind::Time: return new TimeEdit(parent);
    case Kind::Number: {
        auto *e = new NumberEdit(parent);
        e->setDefinition(def);
        return e;
    }
    case Kind::Money: {
        auto *e = new NumberEdit(parent);
        e->setMoney();
        return e;
    }
    case Kind::Phone: {
        auto *e = new MaskEdit(parent);
        // With 1 in the middle field the value keeps the literals, so 2125551234 is stored as
        // (212)555-1234. With 0, as in the next case, the value is the bare digits, though the
        // editor shows the same text for both.
        e->setEditMask(QStringLiteral("!\\(999\\)000-0000;1;_"));
        return e;
    }
    case Kind::PhoneDigits: {
        auto *e = new MaskEdit(parent);
        e->setEditMask(QStringLiteral("!\\(999\\)000-0000;0;_"));
        return e;
    }
    }
    // Reached just for an int cast to a Kind that has no case above; every enumerator returns
    // inside the switch.
    return nullptr;
}

} // namespace

// Tests the editors in one shared window against one shared database. initTestCase builds both,
// each test puts its editor into m_host through showInHost, and moves the focus to m_other when it
// wants the editor left. Qt Test calls cleanup after every data row, so an editor lasts for one
// row, while the window, m_other, m_quantity and the database rows last for the whole run.
class TestEditors : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_host;
    QLineEdit *m_other = nullptr; // somewhere for the focus to go
    // Shared by the rows that need a plain quantity, and left at 0 decimals. The tests that change
    // or choose the decimals make a definition of their own, so that these rows keep seeing 1234.5
    // as 1.235.
    std::unique_ptr<NumberDefinition> m_quantity;
    testsupport::ProgramFixture m_program;

    // Puts an editor into the window and returns once it has the focus, since keys, refusals and
    // the edit format all depend on focus. A QVERIFY that fails here records the failure but
    // returns from this helper alone; the calling test goes on with its next line.
    void showInHost(QWidget *editor)
    {
        m_host->layout()->addWidget(editor);
        editor->show();
        // A message box of the case before may have taken the activation.
        m_host->activateWindow();
        QApplication::setActiveWindow(m_host.get());
        editor->setFocus();
        // Activation and focus can arrive through the event loop after the calls above have
        // returned, so the focus is waited for and not just read.
        QVERIFY(QTest::qWaitFor([&] { return editor->hasFocus(); }));
    }

    // Runs `act`; `expected` empty means no message box may appear.
    void expectMessage(const QString &expected, const std::function<void()> &act)
    {
        // The answer is arranged before `act` runs: a modal box opened inside `act` would hold
        // that call until something closed it.
        auto box = answerNextMessageBox(QMessageBox::Ok, expected.isEmpty() ? 150 : 5000);
        act();
        // A message may also come after `act` has returned. So its absence is checked after a wait
        // a little longer than the time given to the helper, and its presence is polled for in the
        // branches below.
        if (expected.isEmpty()) {
            QTest::qWait(200);
            // Masks and lookups refuse with this text, while dates, times and numbers have texts
            // of their own. The expected text alone therefore tells which box to look for; here
            // the caption is checked as well.
            QVERIFY2(!box->shown, qPrintable(box->text));
        } else if (expected == editors::invalidInputText()) {
            // As a grid says it.
            QTRY_VERIFY(box->shown);
            CHECK_BOX(box, QStringLiteral("Uyarı"), expected);
        } else {
            QTRY_VERIFY(box->shown);
            // The general error box ends the text with a full stop.
            QCOMPARE(box->text, expected + QLatin1Char('.'));
        }
    }

    // Gives the plate dataset of the data module, opened on first use and left open. Every lookup
    // test gets this same object, so a test that changes its rows has to put them back. It needs
    // the program that initTestCase starts.
    Dataset *plakaList()
    {
        Dataset *ds = Frm_DataModule->Tbl_Plaka;
        if (!ds->isOpen())
            ds->open();
        return ds;
    }

private slots:
    // Runs once before the tests. If a check fails here, Qt Test skips the test functions, so they
    // can rely on an active window and a filled plate table.
    void initTestCase()
    {
        m_host = std::make_unique<QWidget>();
        new QVBoxLayout(m_host.get());
        m_other = new QLineEdit(m_host.get());
        m_host->layout()->addWidget(m_other);
        m_host->show();
        QApplication::setActiveWindow(m_host.get());
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        m_quantity = std::make_unique<NumberDefinition>(QStringLiteral("miktar_ondalik_format"), 0);

        QVERIFY2(m_program.start(), qPrintable(m_program.errorString()));
        for (const char *plate : {"34 ABC 12", "İSTANBUL 1", "ISPARTA 2", "06 KL 99"})
            m_program.execute(QStringLiteral("insert into plaka values (gen_id(gen_plaka_id, 1), '%1')")
                                  .arg(QString::fromUtf8(plate)));
    }

    void cleanup()
    {
        // Direct children only, because an editor's own inner widgets are deleted along with it,
        // and touching them afterwards would be a second delete. A test that has already deleted
        // its editor leaves nothing here to find.
        const auto editors = m_host->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *w : editors)
            if (w != m_other)
                delete w;
    }

    // Resetting m_host also deletes m_other, its child, so neither may be used after this.
    void cleanupTestCase()
    {
        m_program.stop();
        m_host.reset();
    }

    // Code that handles editors without knowing their class reaches the value through the
    // meta-object's user property, as deleteEmpties does below. For that, each class must mark
    // `value` as the user property and give it a notify signal. The editors have no parent here,
    // so the loop deletes them itself.
    void valueIsTheUserProperty()
    {
        const QList<QWidget *> all = {new DateEdit,       new TimeEdit,  new NumberEdit, new LookupEdit,
                                      new MaskEdit,       new MemoEdit,  new ImageComboEdit,
                                      new CheckEdit};
        for (QWidget *w : all) {
            const QMetaProperty p = w->metaObject()->userProperty();
            QCOMPARE(p.name(), "value");
            QVERIFY(p.hasNotifySignal());
            delete w;
        }
    }

    // Typed text is taken on Enter; what does not convert shows its text, keeps the old value,
    // and stays selected in its editor until typed over or escaped. `validBefore` is what a
    // grid cell asks before taking the text.
    void typedInput_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("validBefore");
        QTest::addColumn<QVariant>("after");
        QTest::addColumn<QString>("message");
        // The text once the focus has gone, with outer spaces trimmed. An emptied mask still shows
        // its literals, so an erased date reads "..", a time ":" and a telephone "()-".
        QTest::addColumn<QString>("shownAfter");

        const QVariant null;
        const QVariant jan1(QDate(2024, 1, 1));
        const QString noDate = QStringLiteral("Tarih bilgisi çevrilemiyor");
        const QString noTime = QStringLiteral("Saat bilgisi çevrilemiyor");
        const QString noNumber = QStringLiteral("Numerik değer çevrilemiyor");
        // The messages are written out here, so the rows check the wording itself. This one must
        // also equal editors::invalidInputText(), because expectMessage compares the two to decide
        // which kind of box it expects.
        const QString invalid = QStringLiteral("Geçersiz giriş. Değişikliklerin iptali için Escape tuşunu kullanın");
        const int date = int(Kind::Date), time = int(Kind::Time), number = int(Kind::Number),
                  money = int(Kind::Money), phone = int(Kind::Phone), digits = int(Kind::PhoneDigits);

        QTest::newRow("date typed through the mask") << date << null << "31122024" << true
                                                     << QVariant(QDate(2024, 12, 31)) << QString() << "31.12.2024";
        QTest::newRow("date 29 February of a leap year") << date << jan1 << "29022024" << true
                                                         << QVariant(QDate(2024, 2, 29)) << QString() << "29.02.2024";
        // A refused row expects `after` to be the same as `before`, and shownAfter to be the old
        // value formatted again once Escape has dropped the typed text.
        QTest::newRow("date month 13") << date << jan1 << "31132024" << false << jan1 << noDate << "01.01.2024";
        QTest::newRow("date 29 February otherwise") << date << jan1 << "29022023" << false << jan1 << noDate
                                                    << "01.01.2024";
        QTest::newRow("date half typed") << date << jan1 << "3112" << false << jan1 << noDate << "01.01.2024";
        QTest::newRow("date 31 February") << date << jan1 << "31022026" << false << jan1 << noDate << "01.01.2024";
        // Three digits of a year are refused, not read as the year 202.
        QTest::newRow("date year short of a digit") << date << jan1 << "0101202" << false << jan1 << noDate
                                                    << "01.01.2024";
        QTest::newRow("date erased") << date << jan1 << "" << true << null << QString() << "..";
        QTest::newRow("time") << time << null << "0930" << true << QVariant(QTime(9, 30)) << QString() << "09:30";
        QTest::newRow("time past midnight") << time << QVariant(QTime(8, 0)) << "2500" << false
                                            << QVariant(QTime(8, 0)) << noTime << "08:00";
        QTest::newRow("time half typed") << time << QVariant(QTime(8, 0)) << "9" << false << QVariant(QTime(8, 0))
                                         << noTime << "08:00";
        QTest::newRow("time 25:99") << time << QVariant(QTime(8, 0)) << "2599" << false << QVariant(QTime(8, 0))
                                    << noTime << "08:00";
        // The mask drops the letter and the dash; "00:3" is not a time.
        QTest::newRow("time short of a minute digit") << time << QVariant(QTime(8, 0)) << "B-003" << false
                                                      << QVariant(QTime(8, 0)) << noTime << "08:00";
        QTest::newRow("time erased") << time << QVariant(QTime(8, 0)) << "" << true << null << QString() << ":";
        // The comma is the decimal sign and the dot groups thousands. The value stays 1234.5
        // although m_quantity has no decimals and the text shows 1.235: rounding touches the
        // display alone.
        QTest::newRow("number with decimals") << number << null << "1234,5" << true << QVariant(1234.5)
                                              << QString() << "1.235";
        QTest::newRow("number grouped") << number << null << "1.234.567" << true << QVariant(1234567.0)
                                        << QString() << "1.234.567";
        QTest::newRow("number letters") << number << QVariant(7.0) << "12a" << false << QVariant(7.0) << noNumber
                                        << "7";
        // A dot has to be followed by a full group of three digits. 12.34 is therefore refused and
        // read neither as 12,34 nor as 1234, while 1.234.567 in the row above is taken.
        QTest::newRow("number badly grouped") << number << QVariant(7.0) << "12.34" << false << QVariant(7.0)
                                              << noNumber << "7";
        QTest::newRow("number erased") << number << QVariant(7.0) << "" << true << null << QString() << "";
        QTest::newRow("money") << money << null << "1234,5" << true << QVariant(1234.5) << QString()
                               << "1.234,50";
        QTest::newRow("money negative") << money << null << "-0,5" << true << QVariant(-0.5) << QString()
                                        << "-0,50";
        // The double nearest to 1.005 lies slightly below it, so rounding the binary value to two
        // places would give 1,00. The expected 1,01 means the half is judged by the decimal digits
        // as typed.
        QTest::newRow("money half as typed") << money << null << "1,005" << true << QVariant(1.005) << QString()
                                             << "1,01";
        // An empty amount shows a bare 0, not 0,00, and its value is null, so the text cannot be
        // used to tell an empty amount from a zero.
        QTest::newRow("money erased shows 0") << money << QVariant(3.0) << "" << true << null << QString() << "0";
        QTest::newRow("money letters") << money << QVariant(3.0) << "x" << false << QVariant(3.0) << noNumber
                                       << "3,00";
        QTest::newRow("telephone keeps the literals") << phone << null << "2125551234" << true
                                                      << QVariant(QStringLiteral("(212)555-1234")) << QString()
                                                      << "(212)555-1234";
        QTest::newRow("telephone digits only") << digits << null << "2125551234" << true
                                               << QVariant(QStringLiteral("2125551234")) << QString()
                                               << "(212)555-1234";
        const QVariant stored(QStringLiteral("(212)555-1234"));
        // Seven digits fill (212)555-1 and leave three required places blank. The area code places
        // are optional in this mask, the seven after them are not.
        QTest::newRow("telephone short of its last digits") << phone << stored << "2125551" << false << stored
                                                            << invalid << "(212)555-1234";
        QTest::newRow("telephone digits only, short") << digits << null << "212555123" << false << null
                                                      << invalid << "()-";
        QTest::newRow("telephone erased") << phone << stored << "" << true << null << QString() << "()-";
    }

    // Loads `before`, types over it, presses Enter, and then leaves the editor. A refused text has
    // to be given up with Escape before leaving, or the editor would take the focus back.
    void typedInput()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, before);
        QFETCH(QString, typed);
        QFETCH(bool, validBefore);
        QFETCH(QVariant, after);
        QFETCH(QString, message);
        QFETCH(QString, shownAfter);

        ValueLineEdit *e = make(Kind(kind), m_host.get(), m_quantity.get());
        // Loaded before the spy is attached, so the count below holds the changes that typing
        // brings and not the loading.
        e->setValue(before);
        showInHost(e);
        QSignalSpy changed(e, &ValueLineEdit::valueChanged);
        // Clearing the selection also leaves the cursor at the start, where the typing into a mask
        // has to begin.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, typed);
        // Asked while the text is typed but not yet taken, which is the moment a grid cell asks
        // it.
        QCOMPARE(e->isInputValid(), validBefore);
        // The text as displayed, blank mask places included, since the refused text must stay on
        // screen exactly like this and be selected from end to end.
        const QString typedText = e->displayText();
        expectMessage(message, [&] { QTest::keyClick(e, Qt::Key_Return); });
        QCOMPARE(e->value(), after);
        QCOMPARE(e->value().isNull(), after.isNull());
        // One change is expected when value or nullness differs, none otherwise. "date erased"
        // goes from 1 January to null and counts 1; "date month 13" keeps 1 January and counts 0.
        QCOMPARE(changed.count(), before == after && before.isNull() == after.isNull() ? 0 : 1);
        QCOMPARE(e->holdsRefusedText(), !message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(e->displayText(), typedText);
            QApplication::setActiveWindow(m_host.get()); // the message box took it
            QTRY_VERIFY(e->hasFocus());
            QCOMPARE(e->selectedText(), typedText);
            // Escape drops the refused text and brings the old value back. Without it the editor
            // would refuse again when left below and the wait for the focus to go would fail.
            QTest::keyClick(e, Qt::Key_Escape);
            QVERIFY(!e->holdsRefusedText());
        }
        m_other->setFocus();
        QTRY_VERIFY(!e->hasFocus());
        // The display format of a quantity can end in a space, as in "1.235 ", which is why the
        // text is trimmed.
        QCOMPARE(e->text().trimmed(), shownAfter);
    }

    // Leaving an editor with text it refuses: the message, then the focus comes back with the
    // text selected, the old value kept; what is typed next replaces the text and is taken.
    void refusedTextKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QVariant>("taken");
        QTest::newRow("date") << "date" << "31022026" << editors::dateNotConvertedText() << "28022026"
                              << QVariant(QDate(2026, 2, 28));
        QTest::newRow("time") << "time" << "2599" << editors::timeNotConvertedText() << "2359"
                              << QVariant(QTime(23, 59));
        // This row runs on the money editor, so no number definition is needed.
        QTest::newRow("number") << "number" << "abc" << editors::numberNotConvertedText() << "12,5"
                                << QVariant(12.5);
        QTest::newRow("lookup") << "lookup" << "Deneme Caddesi" << editors::invalidInputText() << "06 KL 99"
                                << QVariant(QStringLiteral("06 KL 99"));
        QTest::newRow("mask") << "mask" << "212555" << editors::invalidInputText() << "2125551234"
                              << QVariant(QStringLiteral("(212)555-1234"));
    }

    // Differs from typedInput in how the text is handed in: the editor is left, not confirmed with
    // Enter. A refusal therefore has to bring the focus back after another widget already had it.
    void refusedTextKeepsTheFocus()
    {
        QFETCH(QString, editor);
        QFETCH(QString, bad);
        QFETCH(QString, message);
        QFETCH(QString, good);
        QFETCH(QVariant, taken);
        ValueLineEdit *e = nullptr;
        if (editor == QLatin1String("date"))
            e = make(Kind::Date, m_host.get());
        else if (editor == QLatin1String("time"))
            e = make(Kind::Time, m_host.get());
        else if (editor == QLatin1String("number"))
            e = make(Kind::Money, m_host.get());
        else if (editor == QLatin1String("mask"))
            e = make(Kind::Phone, m_host.get());
        else {
            auto *l = new LookupEdit(m_host.get());
            l->setList(plakaList(), QStringLiteral("PLAKA"));
            e = l;
        }
        showInHost(e);
        QSignalSpy changed(e, &ValueLineEdit::valueChanged);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, bad);
        const QString badText = e->displayText();
        expectMessage(message, [&] { m_other->setFocus(); });
        QApplication::setActiveWindow(m_host.get()); // the message box took it
        QTRY_VERIFY(e->hasFocus());
        QCOMPARE(e->displayText(), badText);
        QCOMPARE(e->selectedText(), badText);
        // Nothing was loaded into the editor, so the value it keeps is null and the refused text
        // must not have been signalled as a change.
        QVERIFY(e->committedValue().isNull());
        QCOMPARE(changed.count(), 0);

        // In the mask row the refused text is cleared and the cursor set to the start by hand. The
        // other rows type straight over the selection that the refusal left.
        if (editor == QLatin1String("mask")) {
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Backspace);
            e->setCursorPosition(0);
        }
        QTest::keyClicks(e, good);
        expectMessage(QString(), [&] { m_other->setFocus(); });
        QTRY_VERIFY(m_other->hasFocus());
        QCOMPARE(e->value(), taken);
        // One change for the whole row: the refused attempt added none, and the good text was
        // taken once.
        QCOMPARE(changed.count(), 1);
    }

    // The grid's cells ask the same question through CellEditor::valid.
    void cellEditorsCheckInput_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("date") << "date" << "01022025" << true;
        QTest::newRow("bad date") << "date" << "99992025" << false;
        QTest::newRow("time") << "time" << "2359" << true;
        QTest::newRow("bad time") << "time" << "2360" << false;
        QTest::newRow("money") << "money" << "12,25" << true;
        QTest::newRow("bad money") << "money" << "1,2,3" << false;
        // Lower case matches the listed 06 KL 99, so a cell accepts it just as the editor on its
        // own does.
        QTest::newRow("listed plate") << "lookup" << "06 kl 99" << true;
        QTest::newRow("plate not listed") << "lookup" << "35 ZZ 1" << false;
    }

    void cellEditorsCheckInput()
    {
        QFETCH(QString, cell);
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        // A CellEditor holds the functions a grid calls: `create` makes the widget under a given
        // parent, and `valid` is then asked about that same widget. Any name other than the first
        // three gives the lookup.
        CellEditor c = cell == QLatin1String("date")   ? editors::dateCell()
                       : cell == QLatin1String("time") ? editors::timeCell()
                       : cell == QLatin1String("money")
                           ? editors::moneyCell()
                           : editors::lookupCell(plakaList(), QStringLiteral("PLAKA"));
        QWidget *w = c.create(m_host.get());
        showInHost(w);
        // Typing into a mask starts at the cursor, so it is put on the first place before the keys
        // are sent.
        static_cast<QLineEdit *>(w)->setCursorPosition(0);
        QTest::keyClicks(w, typed);
        QVERIFY(!static_cast<QLineEdit *>(w)->text().isEmpty());
        QCOMPARE(c.valid(w), valid);
        // In a cell the grid speaks, not the editor: leaving shows no box of the editor's own.
        expectMessage(QString(), [&] { m_other->setFocus(); });
    }

    // Delete empties dates, times, lists and masks as the user's change, whatever they held.
    void deleteEmpties_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("date") << "date" << QVariant(QDate(2024, 5, 6));
        QTest::newRow("time") << "time" << QVariant(QTime(10, 11, 12));
        // A year is a number, but one that Delete empties, because setDeleteEmpties is switched on
        // for it. The amounts of deleteEditsAmounts leave it alone and lose a single character.
        QTest::newRow("year editor") << "year" << QVariant(2024.0);
        QTest::newRow("telephone, the whole value") << "mask" << QVariant(QStringLiteral("(212)555-1234"));
        QTest::newRow("lookup") << "lookup" << QVariant(QStringLiteral("34 ABC 12"));
        QTest::newRow("memo") << "memo" << QVariant(QStringLiteral("bir\niki"));
        QTest::newRow("shift") << "shift" << QVariant(QStringLiteral("2"));
    }

    // Works through the user property throughout, since the shift editor is a combo box and not a
    // line editor like the others.
    void deleteEmpties()
    {
        QFETCH(QString, editor);
        QFETCH(QVariant, value);
        QWidget *w = nullptr;
        if (editor == QLatin1String("date"))
            w = make(Kind::Date, m_host.get());
        else if (editor == QLatin1String("time"))
            w = make(Kind::Time, m_host.get());
        else if (editor == QLatin1String("year")) {
            auto *n = new NumberEdit(m_host.get());
            n->setPattern(QStringLiteral("0"));
            n->setDeleteEmpties(true);
            w = n;
        } else if (editor == QLatin1String("mask"))
            w = make(Kind::Phone, m_host.get());
        else if (editor == QLatin1String("memo"))
            w = new MemoEdit(m_host.get());
        else if (editor == QLatin1String("lookup")) {
            auto *l = new LookupEdit(m_host.get());
            l->setList(plakaList(), QStringLiteral("PLAKA"));
            w = l;
        } else {
            auto *s = new ImageComboEdit(m_host.get());
            s->setDayNightItems();
            w = s;
        }
        const QMetaProperty p = w->metaObject()->userProperty();
        p.write(w, value);
        QCOMPARE(p.read(w), value);
        showInHost(w);
        // With the cursor inside the text, ordinary editing would take out one character. Emptying
        // the whole value from here shows that Delete is handled by the editor itself.
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setCursorPosition(2);
        QSignalSpy changed(w, p.notifySignal());
        QTest::keyClick(w, Qt::Key_Delete);
        QCOMPARE(changed.count(), 1);
        QVERIFY(p.read(w).isNull());
        // Leaving the editor takes its text once more, and that must not bring the old value back.
        m_other->setFocus();
        QTRY_VERIFY(!w->hasFocus());
        QVERIFY(p.read(w).isNull());
    }

    // In amounts Delete deletes a character, as in any text box; it never wipes the value.
    void deleteEditsAmounts_data()
    {
        QTest::addColumn<bool>("money");
        QTest::newRow("quantity") << false;
        QTest::newRow("money") << true;
    }
    // With the cursor before 125, Delete takes the 1 and leaves 25. The value is read after the
    // focus has gone, because that is when the edited text is taken.
    void deleteEditsAmounts()
    {
        QFETCH(bool, money);
        QWidget *w = money ? make(Kind::Money, m_host.get()) : make(Kind::Number, m_host.get(), m_quantity.get());
        auto *line = qobject_cast<QLineEdit *>(w);
        const QMetaProperty p = w->metaObject()->userProperty();
        p.write(w, 125.0);
        showInHost(w);
        line->setCursorPosition(0);
        QTest::keyClick(w, Qt::Key_Delete);
        m_other->setFocus();
        QTRY_VERIFY(!w->hasFocus());
        QCOMPARE(p.read(w).toDouble(), 25.0);
    }

    // A stored time keeps its seconds until the user changes the hours or minutes.
    void timeKeepsSeconds_data()
    {
        QTest::addColumn<QString>("typed"); // empty: leave the text as shown
        QTest::addColumn<QVariant>("after");
        QTest::newRow("untouched") << QString() << QVariant(QTime(14, 5, 59));
        // The text shows hours and minutes only, so typing 1405 over 14:05 is no change and the 59
        // seconds stay. Typing 1406 is one, and gives 14:06 with zero seconds.
        QTest::newRow("same text retyped") << "1405" << QVariant(QTime(14, 5, 59));
        QTest::newRow("minutes changed") << "1406" << QVariant(QTime(14, 6));
    }

    void timeKeepsSeconds()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, after);
        auto *e = new TimeEdit(m_host.get());
        e->setValue(QTime(14, 5, 59));
        QCOMPARE(e->text(), QStringLiteral("14:05"));
        showInHost(e);
        if (!typed.isEmpty()) {
            e->setCursorPosition(0);
            QTest::keyClicks(e, typed);
        }
        m_other->setFocus();
        QTRY_VERIFY(!e->hasFocus());
        QCOMPARE(e->value(), after);
    }

    // Display format when not focused, edit format while focused, and both follow the shared
    // definition at once.
    void numberFollowsDefinition_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0 decimals, display") << 0 << false << "1.235 ";
        // While editing without decimals the trailing space of the display format is gone; with
        // two decimals it stays in both formats.
        QTest::newRow("0 decimals, editing") << 0 << true << "1.235";
        QTest::newRow("2 decimals, display") << 2 << false << "1.234,50 ";
        QTest::newRow("2 decimals, editing") << 2 << true << "1.234,50 ";
        QTest::newRow("4 decimals") << 4 << false << "1.234,5000 ";
    }

    void numberFollowsDefinition()
    {
        QFETCH(int, decimals);
        QFETCH(bool, focused);
        QFETCH(QString, shown);
        NumberDefinition def(QStringLiteral("miktar_ondalik_format"), 0);
        // Starts from 3 decimals, a number no row uses, so that applying the row's own decimals
        // below is a real change each time.
        formats::applyQuantityFormat(def, 3);
        auto *e = new NumberEdit(m_host.get());
        e->setDefinition(&def);
        e->setValue(1234.5);
        QCOMPARE(e->text(), QStringLiteral("1.234,500 "));
        if (focused)
            showInHost(e);
        formats::applyQuantityFormat(def, decimals);
        // Read without running the event loop in between: the editor has to follow the definition
        // within the call that changes it.
        QCOMPARE(e->text(), shown);
        // The value keeps its precision whatever is shown.
        QCOMPARE(e->value(), QVariant(1234.5));
        // The editor was given the address of the local `def`, so it must go before `def` does.
        // cleanup would come too late, as it runs after this function has returned.
        delete e;
    }

    // Passing through a number without typing keeps the stored value, however few decimals
    // the definition shows.
    void numberPassedThroughKeepsValue_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shownFocused");
        // 12.5 is shown as 13. Reading that text back on leaving would turn the stored 12.5 into
        // 13, so text nobody has edited must not be converted.
        QTest::newRow("0 decimals, rounds up") << 0 << 12.5 << "13";
        QTest::newRow("0 decimals, thousands") << 0 << 1234.4 << "1.234";
        QTest::newRow("2 decimals") << 2 << 1234.567 << "1.234,57 ";
    }

    void numberPassedThroughKeepsValue()
    {
        QFETCH(int, decimals);
        QFETCH(double, stored);
        QFETCH(QString, shownFocused);
        NumberDefinition def(QStringLiteral("miktar_ondalik_format"), 0);
        formats::applyQuantityFormat(def, decimals);
        auto *e = new NumberEdit(m_host.get());
        e->setDefinition(&def);
        e->setValue(stored);
        QSignalSpy changed(e, &ValueLineEdit::valueChanged);
        showInHost(e);
        QCOMPARE(e->text(), shownFocused);
        expectMessage(QString(), [&] { m_other->setFocus(); });
        QTRY_VERIFY(!e->hasFocus());
        QCOMPARE(e->value(), QVariant(stored));
        QCOMPARE(e->committedValue(), QVariant(stored));
        QCOMPARE(changed.count(), 0);
        delete e;
    }

    // Checks what editors show for null. The date is first filled and then emptied, so ".." must
    // come from clearing it and not from its initial state. The shift list shows GÜNDÜZ and GECE
    // but stores "1" and "2"; with no value it has no current item.
    void emptyValuesShow()
    {
        auto *money = make(Kind::Money, m_host.get());
        money->setValue(QVariant());
        QCOMPARE(money->text(), QStringLiteral("0"));
        QVERIFY(money->value().isNull());
        auto *date = make(Kind::Date, m_host.get());
        date->setValue(QDate(2024, 1, 2));
        date->setValue(QVariant());
        QCOMPARE(date->text(), QStringLiteral(".."));
        QVERIFY(date->value().isNull());
        auto *shift = new ImageComboEdit(m_host.get());
        shift->setDayNightItems();
        QCOMPARE(shift->currentIndex(), -1);
        QVERIFY(shift->value().isNull());
        QCOMPARE(shift->itemText(0), QStringLiteral("GÜNDÜZ"));
        QCOMPARE(shift->itemData(0), QVariant(QStringLiteral("1")));
        QCOMPARE(shift->itemText(1), QStringLiteral("GECE"));
        QCOMPARE(shift->itemData(1), QVariant(QStringLiteral("2")));
        QVERIFY(!shift->itemIcon(0).isNull() && !shift->itemIcon(1).isNull());
    }

    void datePopup()
    {
        auto *e = new DateEdit(m_host.get());
        e->setValue(QDate(2020, 2, 3));
        showInHost(e);
        QSignalSpy changed(e, &ValueLineEdit::valueChanged);
        e->showPopup();
        // The frame and its buttons are looked up once and used through all three openings, so the
        // test relies on the popup being kept between them.
        QFrame *popup = e->popup();
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->findChild<QCalendarWidget *>()->selectedDate(), QDate(2020, 2, 3));
        auto *today = popup->findChild<QPushButton *>(QStringLiteral("todayButton"));
        auto *clear = popup->findChild<QPushButton *>(QStringLiteral("clearButton"));
        QCOMPARE(today->text(), QStringLiteral("Bugün"));
        QCOMPARE(clear->text(), QStringLiteral("Temizle"));
        today->click();
        QVERIFY(!popup->isVisible());
        QCOMPARE(e->value(), QVariant(QDate::currentDate()));
        e->showPopup();
        clear->click();
        QVERIFY(e->value().isNull());
        e->showPopup();
        // The calendar's signal is emitted directly in place of a mouse click on a day; selecting
        // the date from code would not send `clicked`.
        emit popup->findChild<QCalendarWidget *>()->clicked(QDate(2021, 7, 8));
        QCOMPARE(e->value(), QVariant(QDate(2021, 7, 8)));
        // One change each for today, clear and the clicked day. The start value is a date in the
        // past, so that today's date differs from it.
        QCOMPARE(changed.count(), 3);
    }

    // Only a listed value is taken, matched with Turkish letter case; anything else is refused
    // as a grid refuses it, and Escape brings the old value back.
    void lookupAcceptsOnlyListed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("listed") << "06 KL 99" << "06 KL 99";
        QTest::newRow("lower case, Turkish i") << "istanbul 1" << "İSTANBUL 1";
        QTest::newRow("lower case, Turkish ı") << "ısparta 2" << "ISPARTA 2";
        // In Turkish the capital of i is İ, so "isparta 2" stands for İSPARTA 2, which is not
        // listed. ISPARTA 2 is reached with the dotless ı of the row above.
        QTest::newRow("i is not the lower case of I") << "isparta 2" << "34 ABC 12";
        QTest::newRow("not listed") << "35 ZZ 1" << "34 ABC 12";
        QTest::newRow("a prefix only") << "06 K" << "34 ABC 12";
    }

    void lookupAcceptsOnlyListed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        auto *e = new LookupEdit(m_host.get());
        e->setList(plakaList(), QStringLiteral("PLAKA"));
        e->setValue(QStringLiteral("34 ABC 12"));
        showInHost(e);
        // As the text stands, without the completion typing would add.
        e->setText(typed);
        // A row is taken as refused when it ends on the starting plate, so the table cannot hold a
        // row that successfully enters 34 ABC 12 itself.
        const bool refused = after == QLatin1String("34 ABC 12");
        expectMessage(refused ? editors::invalidInputText() : QString(),
                      [&] { QTest::keyClick(e, Qt::Key_Return); });
        QCOMPARE(e->value(), QVariant(after));
        if (refused) {
            QCOMPARE(e->text(), typed);
            QTest::keyClick(e, Qt::Key_Escape);
        }
        QCOMPARE(e->text(), after);
    }

    void lookupSearchesWhileTyping()
    {
        auto *e = new LookupEdit(m_host.get());
        e->setList(plakaList(), QStringLiteral("PLAKA"));
        showInHost(e);
        QTest::keyClicks(e, QStringLiteral("06"));
        QCOMPARE(e->text(), QStringLiteral("06 KL 99"));
        // The completed part is left selected, so the next key typed replaces it and the search
        // goes on from what the user has typed.
        QCOMPARE(e->selectedText(), QStringLiteral(" KL 99"));
        // Backspace takes the completion back instead of completing again.
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), QStringLiteral("06"));
        // After Backspace the text is the bare 06, a prefix and not a listed value, so Enter
        // refuses it. Escape then returns to the null value, shown as empty text.
        expectMessage(editors::invalidInputText(), [&] { QTest::keyClick(e, Qt::Key_Return); });
        QVERIFY(e->value().isNull());
        QTest::keyClick(e, Qt::Key_Escape);
        QCOMPARE(e->text(), QString());
        QTest::keyClicks(e, QStringLiteral("06 k"));
        // Completion replaces the typed letters by the listed spelling: the small k becomes the K
        // of 06 KL 99.
        QCOMPARE(e->text(), QStringLiteral("06 KL 99"));
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(e->value(), QVariant(QStringLiteral("06 KL 99")));

        e->showPopup();
        QListView *list = e->popupView();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->model()->rowCount(), 4);
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("06 KL 99"));
        // In the dataset's order, one column, no header.
        QCOMPARE(list->model()->columnCount(), 1);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("34 ABC 12"));
        // The popup opens on the current value, the fourth plate, so Up reaches the third, ISPARTA
        // 2, and Enter takes it and closes the list.
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!e->popup()->isVisible());
        QCOMPARE(e->value(), QVariant(QStringLiteral("ISPARTA 2")));
    }

    // Rows posted into the lookup dataset are offered at once; a row cancelled goes again.
    void lookupFollowsDataset()
    {
        Dataset *ds = plakaList();
        auto *e = new LookupEdit(m_host.get());
        e->setList(ds, QStringLiteral("PLAKA"));
        showInHost(e);
        const int before = e->listModel()->rowCount();
        ds->insert();
        ds->setValue(QStringLiteral("PLAKA"), QStringLiteral("YENİ 1"));
        ds->post();
        QCOMPARE(e->listModel()->rowCount(), before + 1);
        e->setText(QStringLiteral("yeni 1"));
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(e->value(), QVariant(QStringLiteral("YENİ 1")));

        ds->insert();
        // A row still being inserted is already in the list, hence two more than at the start;
        // cancelling takes just that one away.
        QCOMPARE(e->listModel()->rowCount(), before + 2);
        ds->cancel();
        QCOMPARE(e->listModel()->rowCount(), before + 1);
        ds->remove();
        // The rollback undoes what was posted, and the full reread brings the dataset back in line
        // with the table. The dataset is shared through plakaList, so it has to end with the rows
        // it began with.
        Frm_DataModule->Tr_Tanim->rollback();
        ds->fullReread();
        QCOMPARE(e->listModel()->rowCount(), before);
        e->setText(QStringLiteral("YENİ 1"));
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(e->value(), QVariant(QStringLiteral("YENİ 1"))); // kept: the old value stays
        // The text was accepted just before because it equalled the editor's current value, even
        // though the row had gone. With the value emptied first, the same text has to be found in
        // the list and is refused.
        e->setValue(QVariant());
        e->setText(QStringLiteral("YENİ 1"));
        expectMessage(editors::invalidInputText(), [&] { QTest::keyClick(e, Qt::Key_Return); });
        QVERIFY(e->value().isNull());
    }

    // The list fetches on as far as a search needs: a value beyond the rows fetched so far is
    // found by exact and by prefix search; a list whose fetch fails reports it once, after the
    // search, and the editor goes on.
    void lookupSearchesBeyondFetchedRows()
    {
        // Generates 300 rows, SATIR 1 to SATIR 300, without needing a table. %1 is the expression
        // that supplies the number, and so the place where the failing variant is put in.
        const QString numbers = QStringLiteral(
            "with recursive n (i) as (select 1 from rdb$database union all select i + 1 from n "
            "where i < 300) select i as id, 'SATIR ' || %1 as ad from n");
        QStringList errors;
        DatasetModel::setErrorHandler([&](const QString &m) { errors << m; });
        for (const bool failing : {false, true}) {
            Dataset ds(QStringLiteral("Tbl_Liste"));
            ds.setTransaction(Frm_DataModule->Tr_List);
            // The failing expression divides by 300 - i, which is zero for row 300 alone. The
            // first ten rows are fetched without trouble, and the error appears when a search
            // reads on to the end.
            ds.setSelectSql(numbers.arg(failing ? QStringLiteral("(i / (300 - i))") : QStringLiteral("i")));
            ds.setInitialFetch(10);
            ds.open();
            auto *e = new LookupEdit(m_host.get());
            e->setList(&ds, QStringLiteral("AD"));
            showInHost(e);
            if (!failing) {
                e->setText(QStringLiteral("satır 250"));
                QTest::keyClick(e, Qt::Key_Return);
                QCOMPARE(e->value(), QVariant(QStringLiteral("SATIR 250")));
                e->selectAll();
                QTest::keyClick(e, Qt::Key_Backspace);
                QTest::keyClicks(e, QStringLiteral("SATIR 27"));
                // Row 27 comes before 270 to 279, so the first match is the typed text itself and
                // no completion is added.
                QCOMPARE(e->text(), QStringLiteral("SATIR 27"));
                QCOMPARE(e->listModel()->rowCount(), 300);
            } else {
                // No row begins with this text, so the search has to read to the end and meets the
                // failing row.
                QTest::keyClicks(e, QStringLiteral("yok"));
                expectMessage(editors::invalidInputText(), [&] { QTest::keyClick(e, Qt::Key_Return); });
                QVERIFY(e->value().isNull());
                // The fetch error is reported after the search, so at this point it may or may not
                // have arrived. It must not have come twice, and the next line waits for it.
                QVERIFY(errors.isEmpty() || errors.size() == 1);
                QTRY_COMPARE(errors.size(), 1);
                QVERIFY2(errors[0].contains(QStringLiteral("divide by zero")), qPrintable(errors[0]));
            }
            // The editor uses the local dataset as its list, so it has to go before `ds` is
            // destroyed at the end of this pass.
            delete e;
        }
        // The handler is static and refers to the local `errors`, so it must not stay in place for
        // later tests once that list is gone.
        DatasetModel::setErrorHandler({});
    }

    // The line shows the first line of the memo, with " …" when more follows. Cancel leaves the
    // value alone and the next opening starts from it, not from the abandoned text; OK takes the
    // text as a single change.
    void memoEditsInItsDropDown()
    {
        auto *e = new MemoEdit(m_host.get());
        e->setValue(QStringLiteral("ilk satır\nikinci"));
        QCOMPARE(e->text(), QStringLiteral("ilk satır …"));
        showInHost(e);
        QSignalSpy changed(e, &ValueLineEdit::valueChanged);
        e->showPopup();
        e->popupText()->setPlainText(QStringLiteral("yeni\nmetin"));
        e->popup()->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QCOMPARE(e->value(), QVariant(QStringLiteral("ilk satır\nikinci")));
        e->showPopup();
        QCOMPARE(e->popupText()->toPlainText(), QStringLiteral("ilk satır\nikinci"));
        e->popupText()->setPlainText(QStringLiteral("yeni\nmetin"));
        e->popup()->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        QCOMPARE(e->value(), QVariant(QStringLiteral("yeni\nmetin")));
        QCOMPARE(changed.count(), 1);
    }

    void checkStoresTextOrBool_data()
    {
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QVariant>("loaded");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QVariant>("afterClick");
        QTest::newRow("text True") << true << QVariant(QStringLiteral("True")) << true
                                   << QVariant(QStringLiteral("False"));
        QTest::newRow("text False") << true << QVariant(QStringLiteral("False")) << false
                                    << QVariant(QStringLiteral("True"));
        // Null shows as unchecked but is not turned into False: the value reads back as null until
        // the user clicks, and the first click gives True.
        QTest::newRow("text empty") << true << QVariant() << false << QVariant(QStringLiteral("True"));
        QTest::newRow("bool true") << false << QVariant(true) << true << QVariant(false);
        QTest::newRow("bool empty") << false << QVariant() << false << QVariant(true);
    }

    void checkStoresTextOrBool()
    {
        QFETCH(bool, asText);
        QFETCH(QVariant, loaded);
        QFETCH(bool, checked);
        QFETCH(QVariant, afterClick);
        auto *c = new CheckEdit(m_host.get());
        c->setStorage(asText ? CheckEdit::Storage::Text : CheckEdit::Storage::Bool);
        QSignalSpy changed(c, &CheckEdit::valueChanged);
        c->setValue(loaded);
        QCOMPARE(c->isChecked(), checked);
        QCOMPARE(c->value(), loaded);
        // Loading a value is not the user's change and sends no signal; the click below is, and
        // sends one.
        QCOMPARE(changed.count(), 0);
        c->click();
        QCOMPARE(c->value(), afterClick);
        QCOMPARE(changed.count(), 1);
    }

    void maskNotation_data()
    {
        QTest::addColumn<QString>("editMask");
        QTest::addColumn<QString>("qtMask");
        // The digits swap meaning between the two notations: 0 is a required digit in the edit
        // mask and 9 an optional one, while Qt has it the other way round. So 999 becomes 000 and
        // 000-0000 becomes 999-9999. The leading ! and the middle field have no place in the Qt
        // mask; the last field stays as the blank character.
        QTest::newRow("telephone") << "!\\(999\\)000-0000;1;_" << "(000)999-9999;_";
        QTest::newRow("letters and case") << ">LL-aa;0; " << ">AA-nn; ";
        // H stands for a hexadecimal digit in a Qt mask, so its backslash has to be kept. The
        // brackets of the telephone mask mean nothing special to Qt and lose theirs.
        QTest::newRow("literal that is special in Qt") << "\\H00;1;*" << "\\H99;*";
    }

    void maskNotation()
    {
        QFETCH(QString, editMask);
        QFETCH(QString, qtMask);
        QCOMPARE(MaskEdit::qtMask(editMask), qtMask);
    }
};

// Supplies main with a QApplication, which the widgets need. The class with Q_OBJECT is defined in
// this source file and not in a header, so its moc file has to be included after it.
QTEST_MAIN(TestEditors)
#include "editors_test.moc"
