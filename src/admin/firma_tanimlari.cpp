/*
 * Edits the company records and gives a new company its own data database when it is saved. Adding
 * posts an empty row and notes its key in m_added; saving checks the company code, has
 * makeDataDatabases create what is missing and write the names into DATA_YOL, and commits after
 * that. A rollback undoes rows but not files on disk, so the files made are kept in
 * m_madeDatabases until workEnded either leaves them or removes them.
 */
#include "admin/firma_tanimlari.h"

#include <QDateTime>
#include <QPainter>
#include <QPushButton>

#include "data/datadatabase.h"
#include "data/datamodules.h"
#include "data/settings.h"
#include "ui_firma_tanimlari.h"
#include "widgets/base/guard.h"
#include "widgets/base/messages.h"

QPointer<TFrm_Firma_Tanimlari> Frm_Firma_Tanimlari;

void openFirma_Tanimlari()
{
    openAdminWindow(Frm_Firma_Tanimlari);
}

namespace {

// The list's icon: a small office block.
QIcon companyIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x2f, 0x4f, 0x7f));
    p.setBrush(QColor(0x9c, 0xb8, 0xdc));
    p.drawRect(3, 1, 10, 14);
    // Without a pen drawRect fills exactly the given size; an outline would make the shapes a
    // pixel larger. The loops give y = 3, 6, 9 and x = 5, 9, six windows of 2 by 2, and the last
    // rectangle is the door.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x4f, 0x7f));
    for (int y = 3; y <= 9; y += 3)
        for (int x = 5; x <= 9; x += 4)
            p.drawRect(x, y, 2, 2);
    p.drawRect(7, 12, 2, 3);
    return QIcon(pm);
}

} // namespace

TFrm_Firma_Tanimlari::TFrm_Firma_Tanimlari(QWidget *parent)
    : AdminForm(Frm_DataModule_Firma->Tbl_Firma_Tanim, parent),
      ui(std::make_unique<Ui::TFrm_Firma_Tanimlari>())
{
    // Must precede setUp, which looks the controls up by object name.
    ui->setupUi(this);

    const QList<ColumnSpec> columns = {listColumn("FIRMA_KODU", QStringLiteral("Firma Kodu"), 110),
                                       listColumn("UNVANI", QStringLiteral("Firma Ünvanı"), 230),
                                       listColumn("DATA_YOL", QStringLiteral("Veri Tabanı Adı"), 120)};

    auto row = [](const char *field, const QString &caption) {
        VerticalGridRow r;
        r.field = QLatin1String(field);
        r.caption = caption;
        return r;
    };
    VerticalGridRow kodu = row("FIRMA_KODU", QStringLiteral("Firma Kodu"));
    kodu.required = true;
    VerticalGridRow gsm = row("GSM", QStringLiteral("Gsm No"));
    gsm.editor = RowEditor::Mask;
    gsm.editMask = QStringLiteral("!\\(999\\)000-0000;1;_");
    VerticalGridRow notlar = row("NOTLAR", QStringLiteral("Notlar"));
    notlar.editor = RowEditor::Memo;
    VerticalGridRow dataYol = row("DATA_YOL", QStringLiteral("Veri Tabanı Adı"));
    // The name is written by makeDataDatabases; typing over it would cut the company off from its
    // database.
    dataYol.readOnly = true;
    // enterMode focuses the first of these rows, so an edit starts at the company code.
    const QList<VerticalGridRow> rows = {
        kodu,
        row("UNVANI", QStringLiteral("Firma Ünvanı")),
        row("ADRES_1", QStringLiteral("Adresi")),
        row("ADRES_2", QStringLiteral("Adres Devamı")),
        row("TELEFON_1", QStringLiteral("Telefon No")),
        row("FAKS", QStringLiteral("Faks No")),
        gsm,
        row("VERGI_DAIRESI", QStringLiteral("Vergi Dairesi")),
        row("VERGI_NO", QStringLiteral("Vergi No")),
        row("WEB_ADRESI", QStringLiteral("Web Adresi")),
        row("EMAIL_ADRESI", QStringLiteral("E-Mail Adresi")),
        row("OZEL_ALAN_1", QStringLiteral("Banka Adı")),
        row("OZEL_ALAN_2", QStringLiteral("Banka Şube")),
        row("OZEL_ALAN_3", QStringLiteral("Şube Kodu")),
        row("OZEL_ALAN_4", QStringLiteral("Hesap No")),
        notlar,
        dataYol,
    };
    setUp(companyIcon(), columns, rows);

    // "Kapat" is missing here because setUp has already connected it; a second connection would
    // close twice.
    connect(ui->cxButton1, &QPushButton::clicked, this, guarded(this, [this] { cxButton1Click(); }));
    connect(ui->cxButton2, &QPushButton::clicked, this, guarded(this, [this] { cxButton2Click(); }));
    connect(ui->cxButton5, &QPushButton::clicked, this, guarded(this, [this] { cxButton5Click(); }));
    connect(ui->cxButton6, &QPushButton::clicked, this, guarded(this, [this] { cxButton6Click(); }));
}

// Defined here because destroying ui needs the complete Ui class, which this file includes.
TFrm_Firma_Tanimlari::~TFrm_Firma_Tanimlari() = default;

void TFrm_Firma_Tanimlari::showEvent(QShowEvent *event)
{
    AdminForm::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        runGuarded(this, [this] { FormShow(); });
    }
}

void TFrm_Firma_Tanimlari::FormShow()
{
    m_folder = settings::databaseFolder();
}

// "Firma Ekle": the new, empty company is posted at once, uncommitted.
void TFrm_Firma_Tanimlari::cxButton1Click()
{
    Dataset *firma = dataset();
    firma->insert();
    firma->post();
    // Taken after the post, as the key is how makeDataDatabases finds the row again. Pressing the
    // button twice leaves two keys in the list, and one save handles both.
    m_added << firma->key().toLongLong();
    enterMode(Mode::Adding);
}

// "Firma Değiştir"
void TFrm_Firma_Tanimlari::cxButton2Click()
{
    if (dataset()->isEmpty()) {
        messages::bilgi(this, QStringLiteral("Değiştirilecek firma kaydı bulunamadı !"));
        return;
    }
    enterMode(Mode::Changing);
}

// "Kaydet"
void TFrm_Firma_Tanimlari::cxButton5Click()
{
    // Comes before the checks because they read the dataset, not the editors.
    if (!takeTypedText())
        return;
    if (dataset()->value(QStringLiteral("FIRMA_KODU")).toString().isEmpty()) {
        messages::plain(this, QStringLiteral("Firma kodu boş bırakılamaz"));
        return;
    }
    // Runs before the commit so that the new rows and their database names are committed together.
    if (!makeDataDatabases())
        return;
    saveWork();
    // Reached only when saveWork returns; an error thrown there leaves the window in its editing
    // mode.
    enterMode(Mode::Browsing);
}

// Every company added since the last commit gets its data database, the one being edited and
// any added before it with "Firma Ekle" pressed again. A database that cannot be made stops
// the save with its reason: nothing is committed and the window stays as it is.
bool TFrm_Firma_Tanimlari::makeDataDatabases()
{
    Dataset *firma = dataset();
    // The loop moves the dataset's current row, so the edited one is remembered and found again at
    // the end. When a company without a code stops the loop, that company stays current instead.
    const QVariant current = firma->key();
    fb::Connection *company = Frm_DataModule_Firma->IBDatabase;
    // Passed to createDataDatabase to tell whether a company row already holds a name. The stored
    // value is trimmed so that padding cannot hide a match.
    auto usedByACompany = [company](const QString &name) {
        fb::Statement s(company, QStringLiteral("select count(*) from firma_tanim where trim(data_yol) = :N"));
        s.setParameter(QStringLiteral("N"), name);
        s.openCursor(Frm_DataModule_Firma->IBTransaction->forReading());
        const bool used = s.fetch() && s.value(0).toInt() > 0;
        s.closeCursor();
        return used;
    };
    for (const qint64 id : std::as_const(m_added)) {
        // A noted row that can no longer be found needs no database.
        if (!firma->locate(QStringLiteral("ID"), id))
            continue;
        if (firma->value(QStringLiteral("FIRMA_KODU")).toString().isEmpty()) {
            messages::plain(this, QStringLiteral("Firma kodu boş bırakılamaz"));
            return false;
        }
        // Keeps a repeated save from making a second database. If the first of two new companies
        // got its database and the second failed, the next try skips the first and makes only the
        // second.
        if (!firma->value(QStringLiteral("DATA_YOL")).toString().isEmpty())
            continue;
        const QString name = database::createDataDatabase(m_folder, QDateTime::currentDateTime(),
                                                          usedByACompany, company->credentials());
        // Noted before the row is changed, so that if setting or posting the name fails,
        // cancelling still removes the file. A folder D:/veri and a name X give D:/veri/X.FDB.
        m_madeDatabases << m_folder + QLatin1Char('/') + name + QStringLiteral(".FDB");
        firma->setValue(QStringLiteral("DATA_YOL"), name);
        firma->post();
    }
    firma->locate(QStringLiteral("ID"), current);
    return true;
}

// The companies given up take their new data databases with them: nothing else names them.
void TFrm_Firma_Tanimlari::workEnded(bool saved)
{
    m_added.clear();
    // The member is emptied before any file is removed, so a later call cannot try the same files
    // again.
    const QStringList made = std::exchange(m_madeDatabases, {});
    // After a commit the company rows name these files, so they have to stay.
    if (saved)
        return;
    for (const QString &file : made) {
        // The try is inside the loop so that one database that cannot be removed does not keep the
        // rest from being removed.
        try {
            database::removeDataDatabase(file, Frm_DataModule_Firma->IBDatabase->credentials());
        } catch (const fb::Error &) {
            // Left over, but named by no company; a later company never takes its name.
        }
    }
}

// "Vazgeç"
void TFrm_Firma_Tanimlari::cxButton6Click()
{
    // Rolls the rows back and, through workEnded, removes the databases made by a save that did
    // not complete.
    cancelWork();
    enterMode(Mode::Browsing);
}
