// Hostile text pasted into the editors of the windows, found by their object names: overlong,
// invalid, quotes, wildcards, control characters, several lines, Turkish letters and letters
// Windows-1254 cannot hold. Each time the window either stores what its editor showed or
// says why not in a message box, never crashes, and never changes a row the user did not
// mean (checked through a second connection).

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "admin/firma_tanimlari.h"
#include "admin/kullanici.h"
#include "app/ana_form.h"
#include "app/giris.h"
#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/formats.h"
#include "data/passwords.h"
#include "data/session.h"
#include "definitions/lookupform.h"
#include "definitions/lookups.h"
#include "reports/aylikrapor.h"
#include "reports/daterangereport.h"
#include "reports/faaliyet.h"
#include "reports/yearreport.h"
#include "support/drive.h"
#include "support/login.h"
#include "support/messagebox.h"
#include "support/tempinstallation.h"
#include "support/widgets.h"
#include "trips/sefer.h"
#include "trips/seferler.h"
#include "trips/toplusefer.h"
#include "widgets/editors/editors.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/gridtable.h"
#include "widgets/grid/gridview.h"
#include "widgets/commands/tablecommands.h"
#include "widgets/editors/verticalgrid.h"

using testsupport::BoxAnswerer;
using testsupport::child;
using testsupport::click;
using testsupport::queryValue;

namespace {

// The document number of the first trip initTestCase inserts. The insert spells the same text
// inside its SQL, so the two must be changed together; tripList expects this value when a search
// matches it.
const QString sentinel = QStringLiteral("DOKUNULMAZ");

// The hostile texts, each pasted as one piece.
QList<std::pair<const char *, QString>> hostileTexts()
{
    // The first member becomes part of the data row's tag. 260 letters exceed the 100 and 20
    // characters of the lookup columns. In "control" the literal is split after \x1b because a hex
    // escape takes in every hex digit that follows, and "c" is one; the NUL is appended as a QChar
    // so that it is a character of the string and not its end.
    return {{"overlong", QString(260, QLatin1Char('W'))},
            {"quotes", QStringLiteral("O'Neil \"A\" ''")},
            {"wildcards", QStringLiteral("%_%")},
            {"control", QStringLiteral("a\tb\x1b" "c") + QChar(0) + QStringLiteral("d")},
            {"lines", QStringLiteral("satır 1\r\nsatır 2\nsatır 3")},
            {"turkish", QStringLiteral("İıĞğŞşÇçÖöÜü")},
            {"emoji", QStringLiteral("yük 🚚")},
            {"chinese", QStringLiteral("货物")},
            {"bad number", QStringLiteral("1,2,3e")},
            {"huge number", QStringLiteral("99999999999999999999")},
            {"bad date", QStringLiteral("31.02.2024")},
            {"bad time", QStringLiteral("25:61")}};
}

// Puts the text in by the clipboard and Ctrl+V, so the editor's own handling of a paste decides
// what is kept. The editor may therefore hold less than `text`, or nothing of it, and callers read
// it back with shownValue.
void paste(QWidget *editor, const QString &text)
{
    QVERIFY(editor);
    // Keyboard focus takes effect only in the active window, so the window is activated before the
    // editor gets the focus.
    QApplication::setActiveWindow(editor->window());
    editor->setFocus();
    // The paste then replaces what the editor held. Without the selection the text would be
    // inserted into the old value, such as the password fillLogin has typed.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
}

// What a line editor shows as its value: the parsed value of the program's own editors, the
// text of a plain one.
QVariant shownValue(QWidget *editor)
{
    // The program's own editors come first because their value can differ in type from their text.
    // Whatever is not a ValueLineEdit has to be a QLineEdit, as the second cast is used directly;
    // adminWindows makes sure of that before it calls.
    if (auto *value = qobject_cast<ValueLineEdit *>(editor))
        return value->value();
    return qobject_cast<QLineEdit *>(editor)->text();
}

// Compares a database value with an editor's value although their types may differ. The order of
// the cases matters: emptiness is settled first, so the number and time comparisons only see real
// values.
bool sameValue(const QVariant &stored, const QVariant &shown)
{
    // Null and empty text count as the same, so a cleared editor that gives "" matches a NULL
    // column. If just one side is empty the values differ: a stored NULL against a shown 0 is
    // false, since 0 has the text "0".
    const bool storedEmpty = stored.isNull() || stored.toString().isEmpty();
    const bool shownEmpty = shown.isNull() || shown.toString().isEmpty();
    if (storedEmpty || shownEmpty)
        return storedEmpty == shownEmpty;
    // One double is enough to compare as numbers, so a difference in rounding or in the way the
    // number is written does not fail the test.
    if (shown.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Double)
        return qFuzzyCompare(stored.toDouble(), shown.toDouble());
    // Seconds are left out: a stored 10:00:30 equals a shown 10:00.
    if (shown.typeId() == QMetaType::QTime)
        return stored.toTime().toString(QStringLiteral("HH:mm")) == shown.toTime().toString(QStringLiteral("HH:mm"));
    return stored.toString() == shown.toString();
}

// Every target (the values of `columns`) with every hostile text, in a last column "text";
// rows are tagged by the target's value in `tagColumn` and the text's name.
void hostileRows(const QList<const char *> &columns, const QList<QStringList> &targets, int tagColumn = 0)
{
    // Qt Test needs the columns before the first row, and each row must then be filled in the same
    // order: the target's values, then the text.
    for (const char *column : columns)
        QTest::addColumn<QString>(column);
    QTest::addColumn<QString>("text");
    for (const QStringList &target : targets) {
        for (const auto &[name, text] : hostileTexts()) {
            // The tag reads like "cxDBTextEdit1 quotes". With the 15 targets of tripForm and the
            // 12 texts this makes 180 rows. `tagColumn` has to point at a value that differs
            // between targets, or tags would repeat.
            QTestData &row = QTest::newRow((target[tagColumn].toUtf8() + ' ' + name).constData());
            for (const QString &value : target)
                row << value;
            row << text;
        }
    }
}

} // namespace

// The tests share one temporary installation. Those that can add a row note the highest id and the
// rows before they drive a window, compare afterwards and delete whatever lies above that id, so
// every data row starts from the same tables.
class TestHostileInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TempInstallation> m_inst;
    // Both connections are declared after m_inst and so are destroyed before it, while the
    // installation they are open on still exists.
    std::unique_ptr<fb::Connection> m_data;
    std::unique_ptr<fb::Connection> m_company;

    // Every row of a table, as text, in key order.
    QStringList rows(fb::Connection *c, const QString &table)
    {
        // Each call reads in a transaction of its own, begun after the window has done its work,
        // so it does not go on with an older view of the table.
        fb::Transaction t(c);
        // The name is put straight into the SQL, so `table` must be a fixed table name with an
        // `id` column. The order by id lets two results be compared position by position.
        fb::Statement s(c, QStringLiteral("select * from %1 order by id").arg(table));
        s.openCursor(&t);
        QStringList out;
        while (s.fetch()) {
            QStringList row;
            // NULL gets a mark of its own; otherwise a column changed from NULL to an empty string
            // would look unchanged.
            for (int i = 0; i < int(s.fields().size()); ++i)
                row << (s.isNull(i) ? QStringLiteral("<null>") : s.value(i).toString());
            out << row.join(QLatin1Char('|'));
        }
        t.commit();
        return out;
    }

    // What a window left in `table`: the rows before it unchanged and, when `added`, one new
    // row (key above `lastId`) whose `column` holds what the editor showed.
    void checkRows(fb::Connection *c, const QString &table, const QStringList &before, bool added, int lastId,
                   const QString &column, const QVariant &shown,
                   bool (*same)(const QVariant &, const QVariant &) = sameValue)
    {
        // New ids are higher than the old ones and rows() sorts by id, so the earlier rows must be
        // the first before.size() entries. A changed or deleted one shows up as a difference
        // there. A failed check returns from this helper only, so the caller still deletes the new
        // row.
        const QStringList after = rows(c, table);
        QCOMPARE(after.mid(0, before.size()), before);
        // Without `added` just the earlier rows are compared. adminWindows relies on this for
        // SIFRE, where a row may well have been added but its value cannot be compared here.
        if (!added)
            return;
        // Exactly one new row makes the query below unambiguous: with lastId 3 and a new id 4, "id
        // > 3" selects that row alone.
        QCOMPARE(after.size(), before.size() + 1);
        const QVariant stored =
            queryValue(c, QStringLiteral("select %1 from %2 where id > %3").arg(column, table).arg(lastId));
        QVERIFY2(same(stored, shown),
                 qPrintable(QStringLiteral("stored %1, shown %2").arg(stored.toString(), shown.toString())));
    }

    // Stands in for the login for tests that open a window directly: it creates the two data
    // modules and opens their databases with the installation's credentials.
    void openModules()
    {
        // The modules are treated as a pair, so one test is enough here. Whoever deletes one must
        // delete the other too, as login and cleanupTestCase do.
        if (Frm_DataModule)
            return;
        auto *firma = new TFrm_DataModule_Firma(qApp);
        firma->IBDatabase->setCredentials(m_inst->credentials());
        firma->IBDatabase->open(m_inst->companyDatabase());
        auto *data = new TFrm_DataModule(qApp);
        data->IBDatabase->setCredentials(m_inst->credentials());
        data->IBDatabase->open(m_inst->dataDatabase());
    }

private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<testsupport::TempInstallation>();
        QVERIFY2(m_inst->isValid(), qPrintable(m_inst->errorString()));
        m_data = m_inst->openData();
        m_company = m_inst->openCompany();
        // Rows no case may change, and values the lists hold.
        m_data->executeImmediate(QStringLiteral(
            "insert into sefer (id, tarih, saat, evrakno, semt, tonaj, prim) values "
            "(gen_id(gen_sefer_id, 1), current_date, '10:00', 'DOKUNULMAZ', 'MERKEZ', 5, 10)"));
        // As a LIKE pattern %_% would match every non-empty document number. This trip is the one
        // that a literal search for the text must find, alone.
        m_data->executeImmediate(QStringLiteral(
            "insert into sefer (id, tarih, saat, evrakno) values (gen_id(gen_sefer_id, 1), current_date, '11:00', '%_%')"));
        // The doubled quote is SQL's way to write one, so the stored number is O'Neil.
        m_data->executeImmediate(QStringLiteral(
            "insert into sefer (id, tarih, saat, evrakno) values (gen_id(gen_sefer_id, 1), current_date, '12:00', 'O''Neil')"));
        // arg() replaces both places of %1, giving for example "insert into semt values
        // (gen_id(gen_semt_id, 1), 'MERKEZ')". No columns are named, so each of these tables must
        // consist of the id and one value.
        for (const char *table : {"semt", "mahalle", "cadde", "sokak", "cinsi", "plaka", "plent", "formen"})
            m_data->executeImmediate(QStringLiteral("insert into %1 values (gen_id(gen_%1_id, 1), 'MERKEZ')")
                                         .arg(QLatin1String(table)));
    }

    // The main form goes before the data modules, and all of them before the test's own
    // connections. Deleting a pointer that is null does nothing, so it does not matter which of
    // them the last test left.
    void cleanupTestCase()
    {
        delete Frm_Ana_Form.data();
        delete Frm_DataModule;
        delete Frm_DataModule_Firma;
        m_data.reset();
        m_company.reset();
    }

    // The login window: nothing logs in and nothing changes, whatever is typed.
    void login_data() { hostileRows({"editor"}, {{"cxComboBox1"}, {"cxTextEdit1"}, {"cxTextEdit2"}}); }

    // Company and user are right and the password is wrong, so the login has to fail whichever of
    // the three editors then gets the hostile text.
    void login()
    {
        QFETCH(QString, editor);
        QFETCH(QString, text);
        const QStringList users = rows(m_company.get(), QStringLiteral("kullanici"));
        {
            // The block ends the login window's life before the data modules are deleted below.
            // The answerer is declared first and so outlives the window.
            BoxAnswerer boxes;
            TFrm_Giris giris;
            giris.show();
            testsupport::fillLogin(&giris, testsupport::TempInstallation::companyCode,
                                   testsupport::TempInstallation::userName, QStringLiteral("yanlış"));
            QWidget *target = child(&giris, editor.toLatin1().constData());
            // A combo box is typed into through its inner line editor; paste could neither select
            // nor replace the text on the combo box itself.
            if (auto *combo = qobject_cast<QComboBox *>(target))
                target = combo->lineEdit();
            paste(target, text);
            click(&giris, "cxButton1");
            // The main form would exist after a successful login, so its absence shows that nobody
            // got in.
            QVERIFY(!Frm_Ana_Form);
            // A box is not required, but if one appears it must be one of these two messages; a
            // database error shown to the user would fail here.
            for (const QString &told : std::as_const(boxes.texts))
                QVERIFY2(told == "Yanlış Kullanıcı Adı" || told == "Yanlış Şifre", qPrintable(told));
        }
        // The modules a login attempt may have left are removed, so the next data row starts
        // without them and openModules later builds its own.
        delete Frm_DataModule;
        delete Frm_DataModule_Firma;
        QCOMPARE(rows(m_company.get(), QStringLiteral("kullanici")), users);
    }

    // The trip entry form, a new trip: what is stored is what the editor showed.
    void tripForm_data()
    {
        // The numbers in the editor names do not follow the order of the columns:
        // cxDBLookupComboBox4 belongs to CADDE and cxDBLookupComboBox3 to SOKAK.
        hostileRows({"editor", "column"},
                    {{"cxDBDateEdit1", "TARIH"},        {"cxDBTimeEdit1", "SAAT"},         {"cxDBTextEdit1", "EVRAKNO"},
                     {"cxDBLookupComboBox1", "SEMT"},   {"cxDBLookupComboBox2", "MAHALLE"}, {"cxDBLookupComboBox4", "CADDE"},
                     {"cxDBLookupComboBox3", "SOKAK"},  {"cxDBLookupComboBox5", "CINSI"},  {"cxDBTextEdit2", "SERINO"},
                     {"cxDBLookupComboBox6", "PLAKA"},  {"cxDBCurrencyEdit5", "TONAJ"},    {"cxDBLookupComboBox7", "PLENT"},
                     {"cxDBLookupComboBox8", "EKIP_BASI"}, {"cxDBTextEdit4", "SEVK"},      {"cxDBCurrencyEdit1", "PRIM"}});
    }

    void tripForm()
    {
        QFETCH(QString, editor);
        QFETCH(QString, column);
        QFETCH(QString, text);
        openModules();
        const QStringList before = rows(m_data.get(), QStringLiteral("sefer"));
        // Taken before the window opens: every trip above this id is the window's work, both for
        // the check and for the delete at the end.
        const int lastId = queryValue(m_data.get(), QStringLiteral("select max(id) from sefer")).toInt();
        // Has to exist before the window is driven, since a modal message box would otherwise wait
        // for a user. Its texts also decide the outcome: none means the trip must have been
        // stored, any means the window gave a reason.
        BoxAnswerer boxes;
        QVariant shown;
        QVERIFY(testsupport::drive<TFrm_Sefer>(trips::startNewTrip, [&](TFrm_Sefer *f) {
            QWidget *e = child(f, editor.toLatin1().constData());
            paste(e, text);
            // Read between the paste and the save: it is the value the user sees when pressing the
            // button, and the form may be gone afterwards.
            shown = shownValue(e);
            click(f, "btn_kaydet");
        }));
        for (const QString &told : std::as_const(boxes.texts))
            QVERIFY(!told.trimmed().isEmpty());
        checkRows(m_data.get(), QStringLiteral("sefer"), before, boxes.texts.isEmpty(), lastId, column, shown);
        m_data->executeImmediate(QStringLiteral("delete from sefer where id > %1").arg(lastId));
    }

    // A lookup window's new row (CINSI: 100 characters; PLAKA: 20).
    void lookupWindow_data() { hostileRows({"table"}, {{"CINSI"}, {"PLAKA"}}); }

    // The table name serves as the column name as well, since each of these tables keeps its value
    // in a column named like itself.
    void lookupWindow()
    {
        QFETCH(QString, table);
        QFETCH(QString, text);
        openModules();
        const int lastId = queryValue(m_data.get(), QStringLiteral("select max(id) from %1").arg(table)).toInt();
        const QStringList before = rows(m_data.get(), table);
        BoxAnswerer boxes;
        QVariant shown;
        QVERIFY(testsupport::drive<LookupForm>(table == "CINSI" ? openCinsi : openPlaka, [&](LookupForm *f) {
            QApplication::setActiveWindow(f);
            click(f, "cxButton3");
            // The editor of the new row is not looked up by name; it is whatever has the focus
            // after cxButton3. If the focus is still on the window itself, no editor was opened
            // and the case fails.
            QWidget *e = QApplication::focusWidget();
            QVERIFY(e && e != f);
            paste(e, text);
            shown = shownValue(e);
            click(f, "cxButton1");
        }));
        // Plain equality replaces sameValue here, without its allowances for empty values, doubles
        // and times.
        checkRows(m_data.get(), table, before, boxes.texts.isEmpty(), lastId, table, shown,
                  [](const QVariant &a, const QVariant &b) { return a == b; });
        m_data->executeImmediate(QStringLiteral("delete from %1 where id > %2").arg(table).arg(lastId));
    }

    // The trip list's inputs: a search finds exactly the trips whose document number holds
    // the text (quotes and wildcards literally), and nothing is ever written.
    void tripList_data()
    {
        hostileRows({"editor"}, {{"ed1"}, {"cxDBDateEdit1"}, {"cxDBDateEdit2"}, {"filter_cxGridDBBandedTableView1EVRAKNO"}});
    }

    void tripList()
    {
        QFETCH(QString, editor);
        QFETCH(QString, text);
        openModules();
        const QStringList before = rows(m_data.get(), QStringLiteral("sefer"));
        BoxAnswerer boxes;
        QStringList listed;
        QString searched;
        QVERIFY(testsupport::drive<TFrm_Seferler>(openSeferler, [&](TFrm_Seferler *w) {
            QApplication::setActiveWindow(w);
            // The first click fills the list with the inputs as they are, so that a filter editor
            // has rows to work on.
            click(w, "cxButton2");
            QWidget *e = child(w, editor.toLatin1().constData());
            paste(e, text);
            // The expected result is worked out from what ed1 shows, not from the pasted text,
            // because the editor may have kept only part of it.
            if (editor == "ed1")
                searched = qobject_cast<QLineEdit *>(e)->text();
            // The filter editors act without the button, so for them the paste is the whole input.
            if (!editor.startsWith("filter_"))
                click(w, "cxButton2");
            GridView *view = w->cxGridDBBandedTableView1;
            for (int r = 0; r < view->rowCount(); ++r)
                listed << view->displayText(r, view->column("cxGridDBBandedTableView1EVRAKNO"));
        }));
        QCOMPARE(rows(m_data.get(), QStringLiteral("sefer")), before);
        // The rows are compared for the document number search alone; for the dates and the filter
        // the case checks that nothing was written and that the window survived.
        if (editor == "ed1" && boxes.texts.isEmpty()) {
            // Upper case is formed by Turkish rules, where i becomes İ and ı becomes I, so case
            // does not matter in the search. A shown "%_%" is contained in the number %_% only,
            // which leaves one expected trip; an empty search is contained in all three.
            const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
            QStringList expected;
            for (const QString &number : {sentinel, QStringLiteral("%_%"), QStringLiteral("O'Neil")})
                if (turkish.toUpper(number).contains(turkish.toUpper(searched)))
                    expected << number;
            // Sorted on both sides, because the order of the trips in the grid is not what is
            // tested.
            listed.sort();
            expected.sort();
            QCOMPARE(listed, expected);
        }
    }

    // The bulk entry's cells of a new trip.
    void bulkEntry_data() { hostileRows({"column"}, {{"EVRAKNO"}, {"TONAJ"}, {"TARIH"}, {"SAAT"}, {"SEVK"}, {"PLAKA"}}); }

    void bulkEntry()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        openModules();
        const QStringList before = rows(m_data.get(), QStringLiteral("sefer"));
        const int lastId = queryValue(m_data.get(), QStringLiteral("select max(id) from sefer")).toInt();
        BoxAnswerer boxes;
        QVariant shown;
        QVERIFY(testsupport::drive<TFrm_TopluSefer>(openTopluSefer, [&](TFrm_TopluSefer *f) {
            QApplication::setActiveWindow(f);
            click(f, "cxButton1");
            auto *view = f->findChild<GridView *>("cxGridDBBandedTableView1");
            QVERIFY(view);
            GridColumn *c = view->column("cxGridDBBandedTableView1" + column);
            QVERIFY(c);
            // The new trip is the data set's current row after cxButton1, so the cell is chosen by
            // that row and not by a fixed position.
            view->setCurrentCell(Frm_DataModule->Tbl_Sefer->currentRow(), c);
            auto *table = static_cast<GridTable *>(view->tableOf(c->index()));
            table->setFocus(Qt::OtherFocusReason);
            // Making the cell current or focusing the table may have opened the editor already;
            // edit() is called only if it has not.
            if (!table->openEditor())
                table->edit(table->currentIndex());
            QWidget *e = table->openEditor();
            QVERIFY2(e, "no cell editor");
            paste(e, text);
            // The value is taken while the cell editor is still open, since saving may close it.
            shown = shownValue(e);
            click(f, "btn_kaydet");
        }));
        checkRows(m_data.get(), QStringLiteral("sefer"), before, boxes.texts.isEmpty(), lastId, column, shown);
        m_data->executeImmediate(QStringLiteral("delete from sefer where id > %1").arg(lastId));
    }

    // The report windows' inputs: a message, or a list of exactly what the editors show (a
    // value taken in that the editor does not show would list another year or range).
    void reports_data()
    {
        hostileRows({"editor"}, {{"year cxDBCurrencyEdit1"}, {"range cxDBDateEdit1"}, {"range cxDBDateEdit2"}});
    }

    void reports()
    {
        QFETCH(QString, editor);
        QFETCH(QString, text);
        openModules();
        BoxAnswerer boxes;
        // The word before the space picks the window, the rest is the editor's object name: "range
        // cxDBDateEdit2" is the second date of the date range report.
        const bool year = editor.startsWith("year");
        const QByteArray name = editor.section(' ', 1).toLatin1();
        QString listed, shown;
        // Takes a QDialog so that both report windows can share it. Only the button that makes the
        // list differs between them.
        auto act = [&](QDialog *w) {
            QApplication::setActiveWindow(w);
            paste(child(w, name.constData()), text);
            click(w, year ? "cxButton1" : "cxButton5");
        };
        // A date in the form the report's title uses, or an empty string for an empty editor,
        // which the range branch below tells apart.
        auto shownDate = [](QDialog *w, const char *editor) {
            const QVariant v = shownValue(child(w, editor));
            return v.isNull() ? QString() : formats::date(v.toDate());
        };
        if (year) {
            QVERIFY(testsupport::drive<YearReport>(openAylikRapor, [&](YearReport *w) {
                act(w);
                listed = w->tableCommands()->title().range;
                const QVariant v = shownValue(child(w, "cxDBCurrencyEdit1"));
                shown = v.isNull() ? QString() : QString::number(v.toLongLong());
            }));
        } else {
            QVERIFY(testsupport::drive<DateRangeReport>(openFaaliyet, [&](DateRangeReport *w) {
                // The range from before the paste is kept, because it is what must still stand if
                // the first date ends up empty.
                const QString before = w->printTitle().range;
                act(w);
                listed = w->printTitle().range;
                // Both dates are read although only one was pasted into, since the title names the
                // whole range.
                const QString from = shownDate(w, "cxDBDateEdit1"), to = shownDate(w, "cxDBDateEdit2");
                // With no first date Listele does nothing: the rows listed before stay.
                shown = from.isEmpty()     ? before
                        : to.isEmpty() ? from + QStringLiteral(" tarihinden itibaren")
                                       : from + QStringLiteral(" - ") + to;
            }));
        }
        // After a message there is nothing to compare; without one, the title must name what the
        // editors show.
        if (boxes.texts.isEmpty())
            QCOMPARE(listed, shown);
    }

    // The company and user windows: a new row's definition rows.
    void adminWindows_data()
    {
        // Tagged by the field, as the table names repeat among the targets.
        hostileRows({"table", "field"},
                    {{"KULLANICI", "KULLANICI_ADI"}, {"KULLANICI", "SIFRE"}, {"FIRMA_TANIM", "FIRMA_KODU"},
                     {"FIRMA_TANIM", "UNVANI"}, {"FIRMA_TANIM", "GSM"}, {"FIRMA_TANIM", "NOTLAR"}},
                    1);
    }

    void adminWindows()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, text);
        openModules();
        // The windows are opened without a login, so the session's user is set by hand.
        session::setUser(session::User{m_inst->installation().userId, testsupport::TempInstallation::userName});
        const int lastId = queryValue(m_company.get(), QStringLiteral("select max(id) from %1").arg(table)).toInt();
        const QStringList before = rows(m_company.get(), table);
        BoxAnswerer boxes;
        QVariant shown;
        auto act = [&](QDialog *w) {
            QApplication::setActiveWindow(w);
            click(w, "cxButton1");
            auto *grid = child<VerticalGrid>(w, "cxDBVerticalGrid1");
            // A company needs a code of its own before anything else is stored.
            if (table == "FIRMA_TANIM" && field != "FIRMA_KODU") {
                grid->focusRow(QStringLiteral("FIRMA_KODU"));
                paste(grid->editor(QStringLiteral("FIRMA_KODU")), QStringLiteral("DÜŞMAN"));
            }
            // The row is focused first and its editor fetched afterwards, so that paste gets the
            // editor of this very field.
            grid->focusRow(field);
            QWidget *e = grid->editor(field);
            paste(e, text);
            // For an editor that is not a QLineEdit `shown` stays invalid, and checkRows is then
            // told to compare just the earlier rows.
            if (auto *line = qobject_cast<QLineEdit *>(e))
                shown = shownValue(line);
            click(w, "cxButton5");
        };
        if (table == "KULLANICI")
            QVERIFY(testsupport::drive<TFrm_Kullanici>(openKullanici, act));
        else
            QVERIFY(testsupport::drive<TFrm_Firma_Tanimlari>(openFirma_Tanimlari, act));
        // The password is left out of the comparison because its column holds a hash, never the
        // text that was shown.
        checkRows(m_company.get(), table, before, boxes.texts.isEmpty() && field != "SIFRE" && shown.isValid(), lastId,
                  field, shown);
        const QStringList after = rows(m_company.get(), table);
        // The row count tells whether a user was stored at all; if not, there is no hash to read.
        // The hash is verified against what the editor showed, so a password the editor shortened
        // must work in its shortened form.
        if (field == "SIFRE" && after.size() > before.size()) {
            const QString hash = queryValue(m_company.get(), QStringLiteral("select sifre from kullanici where id > %1").arg(lastId)).toString();
            QVERIFY(passwords::isHashed(hash));
            QVERIFY(passwords::verify(shown.toString(), hash));
        }
        m_company->executeImmediate(QStringLiteral("delete from %1 where id > %2").arg(table).arg(lastId));
    }
};

// Supplies main() with a QApplication, which the windows need and which owns the modules
// openModules creates.
QTEST_MAIN(TestHostileInput)
#include "hostileinput_test.moc"
