// The vertical grid over an in-memory record: moving from row to row with the keyboard, what
// each kind of row shows and stores, and how its captions and values are coloured.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "data/queryrecord.h"
#include "widgets/editors/editors.h"
#include "widgets/editors/verticalgrid.h"

namespace {

VerticalGridRow row(const char *field, RowEditor editor = RowEditor::Text)
{
    VerticalGridRow r;
    r.field = QLatin1String(field);
    r.caption = QString::fromLatin1(field).toLower();
    r.editor = editor;
    return r;
}

void keys(QWidget *e, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class VerticalGridTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    VerticalGrid *m_grid = nullptr;
    QLineEdit *m_after = nullptr;
    QueryRecord *m_record = nullptr;

    QString focused() const { return m_grid->currentField(); }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(m_window->focusWidget(), key, mods);
    }

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_grid = new VerticalGrid(m_window.get());
        m_after = new QLineEdit(m_window.get());
        layout->addWidget(m_grid);
        layout->addWidget(m_after);
        m_record = new QueryRecord(QStringLiteral("kayit"), m_window.get());
        for (const char *f : {"KODU", "GSM", "SIFRE", "NOTLAR", "YOL", "YONETICI"})
            m_record->addField(QLatin1String(f), fb::FieldType::Text);
        m_record->open();
        m_record->append();
        m_record->setValue(QStringLiteral("KODU"), QStringLiteral("A1"));
        m_record->setValue(QStringLiteral("SIFRE"), QStringLiteral("hash:eski"));
        m_record->setValue(QStringLiteral("YOL"), QStringLiteral("2024_09_05_07"));
        m_record->post();

        VerticalGridRow kodu = row("KODU");
        kodu.required = true;
        VerticalGridRow gsm = row("GSM", RowEditor::Mask);
        gsm.editMask = QStringLiteral("!\\(999\\)000-0000;1;_");
        VerticalGridRow sifre = row("SIFRE", RowEditor::Password);
        sifre.storeAs = [](const QVariant &typed) { return QVariant(QStringLiteral("hash:") + typed.toString()); };
        VerticalGridRow yol = row("YOL");
        yol.readOnly = true;
        m_grid->setRows(m_record, {kodu, gsm, sifre, row("NOTLAR", RowEditor::Memo), yol,
                                   row("YONETICI", RowEditor::Check)});
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    // Enter goes row by row past the read-only one and round again; Tab leaves after the last
    // row; Up and Down go to the neighbours. What was typed is in the record once the row is left.
    void keysMoveFromRowToRow()
    {
        m_grid->focusRow(QStringLiteral("KODU"));
        keys(m_window->focusWidget(), QStringLiteral("B2"));
        QStringList visited = {focused()};
        for (int i = 0; i < 5; ++i) {
            press(Qt::Key_Return);
            visited << focused();
        }
        QCOMPARE(visited, QStringList({"KODU", "GSM", "SIFRE", "NOTLAR", "YONETICI", "KODU"}));
        QCOMPARE(m_record->value(QStringLiteral("KODU")).toString(), QStringLiteral("B2"));

        press(Qt::Key_Up);
        QCOMPARE(focused(), QStringLiteral("KODU"));
        press(Qt::Key_Down);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("SIFRE"));
        press(Qt::Key_Backtab);
        QCOMPARE(focused(), QStringLiteral("GSM"));
        m_grid->focusRow(QStringLiteral("YONETICI"));
        press(Qt::Key_Tab);
        QCOMPARE(m_window->focusWidget(), m_after);

        m_grid->focusRow(QStringLiteral("YOL"));
        QCOMPARE(m_window->focusWidget(), m_after);
    }

    // The password row never shows the stored value, takes what is typed as a new password
    // stored in its converted form, and keeps the stored one when nothing is typed.
    void passwordRowShowsNothingStored()
    {
        auto *sifre = qobject_cast<QLineEdit *>(m_grid->editor(QStringLiteral("SIFRE")));
        QCOMPARE(sifre->echoMode(), QLineEdit::Password);
        QVERIFY(!sifre->text().contains(QStringLiteral("eski")));
        QVERIFY(!sifre->text().isEmpty());

        m_grid->focusRow(QStringLiteral("SIFRE"));
        QCOMPARE(sifre->text(), QString());
        press(Qt::Key_Return);
        QCOMPARE(m_record->value(QStringLiteral("SIFRE")).toString(), QStringLiteral("hash:eski"));

        m_grid->focusRow(QStringLiteral("SIFRE"));
        keys(sifre, QStringLiteral("yeni şifre"));
        press(Qt::Key_Return);
        QCOMPARE(m_record->value(QStringLiteral("SIFRE")).toString(), QStringLiteral("hash:yeni şifre"));
        QVERIFY(!sifre->text().contains(QStringLiteral("yeni")));
    }

    // Each kind of row stores what its editor makes of the input; values are blue, a required
    // caption red, a read-only one greyed.
    void rowsStoreAndShow()
    {
        m_grid->focusRow(QStringLiteral("GSM"));
        keys(m_window->focusWidget(), QStringLiteral("2125551234"));
        press(Qt::Key_Return);
        QCOMPARE(m_record->value(QStringLiteral("GSM")).toString(), QStringLiteral("(212)555-1234"));

        auto *check = qobject_cast<QCheckBox *>(m_grid->editor(QStringLiteral("YONETICI")));
        QVERIFY(check);
        QCOMPARE(check->geometry().left() < m_grid->editor(QStringLiteral("KODU"))->width() / 4, true);
        check->click();
        QCOMPARE(m_record->value(QStringLiteral("YONETICI")).toString(), QStringLiteral("True"));
        check->click();
        QCOMPARE(m_record->value(QStringLiteral("YONETICI")).toString(), QStringLiteral("False"));

        const QColor normal = m_grid->caption(QStringLiteral("GSM"))->palette().color(QPalette::WindowText);
        QCOMPARE(m_grid->caption(QStringLiteral("KODU"))->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(m_grid->caption(QStringLiteral("YOL"))->palette().color(QPalette::WindowText) != normal);
        for (const char *f : {"KODU", "GSM", "SIFRE", "YOL"})
            QCOMPARE(m_grid->editor(QLatin1String(f))->palette().color(QPalette::Text), QColor(Qt::blue));

        // The grid follows its record, which it has no way to move.
        m_record->setValue(QStringLiteral("KODU"), QStringLiteral("C3"));
        QCOMPARE(qobject_cast<QLineEdit *>(m_grid->editor(QStringLiteral("KODU")))->text(), QStringLiteral("C3"));
    }
};

QTEST_MAIN(VerticalGridTest)
#include "verticalgrid_test.moc"
