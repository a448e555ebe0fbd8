#include "trips/seferler.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QStyle>
#include <QTableView>

#include "data/datamodules.h"
#include "data/logincompany.h"
#include "data/datasetmodel.h"
#include "data/fieldlink.h"
#include "data/queryrecord.h"
#include "data/settings.h"
#include "trips/kolon_ayarla.h"
#include "trips/sefer.h"
#include "trips/seferaktar.h"
#include "trips/toplusefer.h"
#include "trips/tripcolumns.h"
#include "ui_seferler.h"
#include "widgets/editors/editors.h"
#include "widgets/grid/gridsheet.h"
#include "widgets/commands/tablecommands.h"
#include "widgets/grid/gridview.h"
#include "widgets/base/guard.h"
#include "widgets/base/keyboard.h"
#include "widgets/base/messages.h"
#include "widgets/base/openwindow.h"
#include "widgets/base/workarea.h"

QPointer<TFrm_Seferler> Frm_Seferler;

void openSeferler()
{
    openWindow(Frm_Seferler);
}

namespace {

const QString kView = QStringLiteral("cxGridDBBandedTableView1");

// A grid column is named after its view and field, as the layout file knows it.
QString columnName(const char *field)
{
    return kView + QLatin1String(field);
}

// The search text as a LIKE pattern that matches it literally anywhere: the wildcards and the
// escape character the user typed stand for themselves.
QString containsPattern(const QString &text)
{
    QString out = QStringLiteral("%");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out + u'%';
}

bool shiftHeld()
{
    return keyboard::liveModifiers() & Qt::ShiftModifier;
}

} // namespace

TFrm_Seferler::TFrm_Seferler(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      ui(std::make_unique<Ui::TFrm_Seferler>())
{
    ui->setupUi(this);
    cxGridDBBandedTableView1 = ui->cxGrid1->view();
    cxGridDBBandedTableView1->setObjectName(kView);
    setSizeGripEnabled(true);
    // The window takes the work area's size even on a screen narrower than its button bars.
    setMinimumSize(320, 240);

    Tbl_Sorgu = new QueryRecord(QStringLiteral("Tbl_Sorgu"), this);
    Tbl_Sorgu->addField(QStringLiteral("evrak_no"), fb::FieldType::Text, 50);
    Tbl_Sorgu->addField(QStringLiteral("ftarih"), fb::FieldType::Date);
    Tbl_Sorgu->addField(QStringLiteral("etarih"), fb::FieldType::Date);
    Ds_Sorgu = new DataSource(QStringLiteral("Ds_Sorgu"), Tbl_Sorgu, this);

    Tbl_Liste = new Dataset(QStringLiteral("Tbl_Liste"), this);
    Tbl_Liste->setTransaction(Frm_DataModule->Tr_List);
    Tbl_Liste->setDeleteSql(QStringLiteral("delete from sefer where ID = :OLD_ID"));
    Tbl_Liste->setRefreshSql(QStringLiteral("select * from sefer where SEFER.ID = :OLD_ID"));
    // The list may have been read long ago: a trip another clerk changed or deleted since is
    // not deleted unseen.
    Tbl_Liste->setDeleteGuardedByAllFields(true);
    Ds_Liste = new DataSource(QStringLiteral("Ds_Liste"), Tbl_Liste, this);

    new FieldLink(Tbl_Sorgu, QStringLiteral("evrak_no"), ui->ed1);
    new FieldLink(Tbl_Sorgu, QStringLiteral("ftarih"), ui->cxDBDateEdit1);
    new FieldLink(Tbl_Sorgu, QStringLiteral("etarih"), ui->cxDBDateEdit2);

    configureGrid();
    setFocusOrder();

    const std::pair<QPushButton *, void (TFrm_Seferler::*)()> handlers[] = {
        {ui->cxButton2, &TFrm_Seferler::cxButton2Click},   {ui->cxButton1, &TFrm_Seferler::cxButton1Click},
        {ui->cxButton25, &TFrm_Seferler::cxButton25Click}, {ui->cxButton36, &TFrm_Seferler::cxButton36Click},
        {ui->cxButton3, &TFrm_Seferler::cxButton3Click},   {ui->cxButton4, &TFrm_Seferler::cxButton4Click},
        {ui->cxButton6, &TFrm_Seferler::cxButton6Click},   {ui->cxButton26, &TFrm_Seferler::cxButton26Click},
        {ui->cxButton7, &TFrm_Seferler::cxButton7Click},   {ui->cxButton8, &TFrm_Seferler::cxButton8Click}};
    for (const auto &[button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, guarded(this, [this, h = handler] { (this->*h)(); }));
    connect(ui->cxButton5, &QPushButton::clicked, this, &QDialog::close);

    m_tableCommands = tablecommands::attach(cxGridDBBandedTableView1, this, [this] {
        return tableprint::Title{windowTitle(), session::companyTitle(), m_listedRange};
    });
    // Trips from a plant's ticket file, beside the grid's print and export commands.
    connect(cxGridDBBandedTableView1, &GridView::contextMenuAboutToShow, this, [this](QMenu *menu) {
        QAction *action = menu->addAction(QStringLiteral("Dosyadan Sefer Aktar..."));
        action->setObjectName(QStringLiteral("importAction"));
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
        connect(action, &QAction::triggered, menu, guarded(this, [this] { importTrips(); }));
    });
    auto *importKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this);
    importKey->setObjectName(QStringLiteral("importShortcut"));
    connect(importKey, &QShortcut::activated, this, guarded(this, [this] { importTrips(); }));

    // For a clerk at the keyboard: a row opens for editing as "Düzenle" does, and Ctrl+N starts
    // a new trip.
    connect(cxGridDBBandedTableView1, &GridView::rowActivated, this,
            guarded(this, [this] { cxButton25Click(); }));
    auto *newTrip = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(newTrip, &QShortcut::activated, this, guarded(this, [this] { cxButton1Click(); }));
    ui->cxButton1->setToolTip(QStringLiteral("Yeni sefer (Ctrl+N)"));
    ui->cxButton25->setToolTip(QStringLiteral("Seçili seferi düzenle (satırda Enter veya çift tıklama)"));
    ui->cxButton2->setToolTip(QStringLiteral("Listele (Evrak No veya tarih kutusunda Enter)"));
    ui->cxButton5->setToolTip(QStringLiteral("Kapat (Esc)"));
    const std::pair<QPushButton *, QStyle::StandardPixmap> icons[] = {
        {ui->cxButton2, QStyle::SP_BrowserReload}, {ui->cxButton5, QStyle::SP_DialogCloseButton}};
    for (const auto &[button, icon] : icons) {
        button->setIcon(style()->standardIcon(icon));
        button->setIconSize(QSize(24, 24));
    }

    runGuarded(this, [this] { FormCreate(); });
    // Keys reach the window before its controls: Escape closes it whatever has the focus.
    qApp->installEventFilter(this);
}

TFrm_Seferler::~TFrm_Seferler()
{
    qApp->removeEventFilter(this);
    // The grid reacts to focus changes; the focus leaves it while it is still whole.
    if (QWidget *focused = QApplication::focusWidget(); focused && ui->cxGrid1->isAncestorOf(focused))
        focused->clearFocus();
}

void TFrm_Seferler::configureGrid()
{
    GridView *view = cxGridDBBandedTableView1;
    view->setColumns(tripColumnSpecs(TripGrid::List, kView));
    m_model = new DatasetModel(Tbl_Liste, this);
    view->setModel(m_model);
    view->setEditable(false);
    view->setRowIndicatorVisible(true);
    view->setFilterRowVisible(true);
    view->setFooterVisible(true);
    view->setColumnChooserEnabled(true);
    view->setBandSeparators(true);
}

void TFrm_Seferler::setFocusOrder()
{
    QWidget::setTabOrder(ui->ed1, ui->cxDBDateEdit1);
    QWidget::setTabOrder(ui->cxDBDateEdit1, ui->cxDBDateEdit2);
    QWidget::setTabOrder(ui->cxDBDateEdit2, cxGridDBBandedTableView1->bandView(Band::Middle));
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

std::pair<QDate, QDate> TFrm_Seferler::monthOf(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

QString TFrm_Seferler::layoutFile()
{
    return settings::settingsPath(QStringLiteral("Seferler"));
}

// ---------------------------------------------------------------------------------------------
// Events

void TFrm_Seferler::FormCreate()
{
    Tbl_Sorgu->open();
    workarea::fitFrame(this, workarea::Sizing::Resizable);
}

void TFrm_Seferler::FormShow()
{
    const auto [first, last] = monthOf(QDate::currentDate());
    Tbl_Sorgu->edit();
    Tbl_Sorgu->setValue(QStringLiteral("ftarih"), first);
    Tbl_Sorgu->setValue(QStringLiteral("etarih"), last);
    Tbl_Sorgu->post();
    if (!shiftHeld())
        cxGridDBBandedTableView1->restoreLayout(layoutFile());
    ui->ed1->setFocus(Qt::OtherFocusReason);
    cxButton2Click();
}

void TFrm_Seferler::FormClose()
{
    cxGridDBBandedTableView1->clearFilters();
    if (!shiftHeld() && !cxGridDBBandedTableView1->saveLayout(layoutFile()))
        messages::uyari(this, QStringLiteral("Kolon düzeni kaydedilemedi:\n%1")
                                  .arg(QDir::toNativeSeparators(layoutFile())));
    Tbl_Sorgu->close();
    Tbl_Liste->close();
}

// ---------------------------------------------------------------------------------------------
// Listing

// Text still being typed into a filter editor counts: the buttons take no focus.
bool TFrm_Seferler::takeTypedText()
{
    if (auto *editing = qobject_cast<ValueLineEdit *>(focusWidget()))
        return editing->commit();
    return true;
}

// The declared width of EVRAKNO, so that the column can be read as Turkish text whatever
// character set a legacy database gave it.
int TFrm_Seferler::documentNumberLength()
{
    if (m_documentNumberLength > 0)
        return m_documentNumberLength;
    fb::Transaction *t = Frm_DataModule->IBDatabase->reader();
    fb::Statement st(Frm_DataModule->IBDatabase,
                     QStringLiteral("select f.rdb$field_length from rdb$relation_fields r "
                                    "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                                    "where r.rdb$relation_name = 'SEFER' and r.rdb$field_name = 'EVRAKNO'"),
                     fb::Statement::Parameters::Named, t);
    st.openCursor(t);
    if (st.fetch()) {
        m_documentNumberLength = std::clamp(st.value(0).toInt(), 1, 32765);
        st.closeCursor();
    }
    return m_documentNumberLength > 0 ? m_documentNumberLength : 50;
}

// Both sides of the document-number match are folded by the database in one way: upper-cased
// under the Turkish rule, then the dotted capital İ made a plain I, so that i, İ, ı and I are
// one letter. Which of them a document carries, and which one a clerk's key types (Caps Lock
// turns the key "ı" into "I" and "i" into "İ"), then decides nothing; Ş, Ç, Ğ, Ö and Ü stay
// letters of their own. The column is read as Windows-1254 text even where it was declared
// without a character set; the user's text is a parameter, matched literally. With a document
// number the server sorts the few matching rows itself ("TARIH + 0") instead of walking the
// whole table in date order through the index.
QString TFrm_Seferler::listSql(bool byDocument, bool byDate)
{
    const auto folded = [](const QString &text) {
        return QStringLiteral("replace(upper(cast(%1 character set win1254) collate pxw_turk), 'İ', 'I')").arg(text);
    };
    QStringList where;
    if (byDocument)
        where << QStringLiteral("%1 like %2 escape '\\'")
                     .arg(folded(QStringLiteral("EVRAKNO as varchar(%1)").arg(documentNumberLength())),
                          folded(QStringLiteral(":EVRAK_NO as varchar(%1)").arg(2 * 50 + 2)));
    if (byDate)
        where << QStringLiteral("TARIH between :FTARIH and :ETARIH");
    QString sql = QStringLiteral("select * from sefer");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return sql + (byDocument ? QStringLiteral(" order by TARIH + 0") : QStringLiteral(" order by TARIH"));
}

void TFrm_Seferler::cxButton2Click()
{
    cxGridDBBandedTableView1->clearFilters();
    if (!takeTypedText())
        return;
    Tbl_Sorgu->post();
    const QString evrakNo = Tbl_Sorgu->value(QStringLiteral("evrak_no")).toString();
    const QVariant ftarih = Tbl_Sorgu->value(QStringLiteral("ftarih"));
    const QVariant etarih = Tbl_Sorgu->value(QStringLiteral("etarih"));
    const bool byDocument = !evrakNo.isEmpty();
    const bool byDate = !ftarih.isNull() && !etarih.isNull();
    Tbl_Liste->close();
    Tbl_Liste->setSelectSql(listSql(byDocument, byDate));
    if (byDocument)
        Tbl_Liste->setParam(QStringLiteral("EVRAK_NO"), containsPattern(evrakNo));
    if (byDate) {
        Tbl_Liste->setParam(QStringLiteral("FTARIH"), ftarih.toDate());
        Tbl_Liste->setParam(QStringLiteral("ETARIH"), etarih.toDate());
    }
    Tbl_Liste->open();
    QStringList range;
    if (byDate)
        range << QStringLiteral("%1 - %2").arg(ftarih.toDate().toString(QStringLiteral("dd.MM.yyyy")),
                                               etarih.toDate().toString(QStringLiteral("dd.MM.yyyy")));
    if (byDocument)
        range << QStringLiteral("Evrak No: %1").arg(evrakNo);
    m_listedRange = range.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------------------------
// Row operations

// The key of the row the grid focuses; null when the grid shows none (an empty list, or a
// filter that lets no row through).
QVariant TFrm_Seferler::focusedId() const
{
    const int row = cxGridDBBandedTableView1->currentSourceRow();
    if (row < 0 || !Tbl_Liste->isOpen())
        return QVariant();
    return Tbl_Liste->valueAt(row, Tbl_Liste->checkedIndex(QStringLiteral("ID")));
}

// Makes the trip with this key current in Tbl_Sefer as it is stored now. A trip another
// connection added or deleted since Tbl_Sefer was read is looked for once more after a full
// re-read; still missing, the user is told, the list is listed again, and false is returned
// so that no form opens on another row.
bool TFrm_Seferler::findTrip(const QVariant &id, bool fresh)
{
    Dataset *sefer = Frm_DataModule->Tbl_Sefer;
    if (!sefer->isOpen()) {
        sefer->open();
        fresh = true;
    }
    const qint64 key = id.toLongLong();
    auto isCurrent = [&] { return sefer->hasCurrent() && sefer->key().toLongLong() == key; };
    if (sefer->locate(QStringLiteral("ID"), id)) {
        if (fresh)
            return true;
        // A buffered row may be gone from the database: reading it again drops it then.
        sefer->refreshCurrent();
        if (isCurrent())
            return true;
    }
    if (!fresh) {
        sefer->fullReread();
        if (sefer->locate(QStringLiteral("ID"), id))
            return true;
    }
    messages::bilgi(this, QStringLiteral("Kayıt bulunamadı !"));
    cxButton2Click();
    return false;
}

// The list's query runs again and the grid returns to the trip it focused.
void TFrm_Seferler::rereadKeepingFocus()
{
    if (!Tbl_Liste->isOpen())
        return;
    const int row = cxGridDBBandedTableView1->currentSourceRow();
    if (row >= 0)
        Tbl_Liste->setCurrentRow(row);
    Tbl_Liste->fullReread();
    if (Tbl_Liste->currentRow() >= 0)
        cxGridDBBandedTableView1->setCurrentSourceRow(Tbl_Liste->currentRow());
}

// The list shows the days the trips were imported for, whatever it listed before.
void TFrm_Seferler::listRange(const QDate &first, const QDate &last)
{
    Tbl_Sorgu->edit();
    Tbl_Sorgu->setValue(QStringLiteral("evrak_no"), QVariant());
    Tbl_Sorgu->setValue(QStringLiteral("ftarih"), first);
    Tbl_Sorgu->setValue(QStringLiteral("etarih"), last);
    Tbl_Sorgu->post();
    cxButton2Click();
}

void TFrm_Seferler::importTrips()
{
    openSeferAktarThen([this](const QDate &first, const QDate &last) { listRange(first, last); });
}

// The bulk entry's "Kaydet" has this list re-read; its "İptal" leaves the list as it is.
void TFrm_Seferler::cxButton8Click()
{
    openTopluSeferThen([this] { rereadKeepingFocus(); });
}

void TFrm_Seferler::cxButton1Click()
{
    trips::startNewTrip();
}

void TFrm_Seferler::cxButton25Click()
{
    if (!Tbl_Liste->isOpen())
        return;
    const QVariant id = focusedId();
    if (id.isNull() || !findTrip(id, false))
        return;
    Frm_DataModule->Tbl_Sefer->edit();
    openSefer();
    rereadKeepingFocus();
}

void TFrm_Seferler::cxButton36Click()
{
    if (!Tbl_Liste->isOpen())
        return;
    const QVariant id = focusedId();
    if (id.isNull()) {
        messages::bilgi(this, QStringLiteral("Kayıt bulunamadı !"));
        return;
    }
    Dataset *sefer = Frm_DataModule->Tbl_Sefer;
    sefer->close();
    sefer->open();
    if (!findTrip(id, true))
        return;
    std::vector<QVariant> values(size_t(sefer->fieldCount()));
    for (int f = 0; f < sefer->fieldCount(); ++f)
        values[size_t(f)] = sefer->value(f);
    const int idField = sefer->checkedIndex(QStringLiteral("ID"));
    sefer->insert();
    for (int f = 0; f < sefer->fieldCount(); ++f)
        if (f != idField)
            sefer->setValue(f, values[size_t(f)]);
    sefer->post();
    sefer->edit();
    openSefer();
    rereadKeepingFocus();
}

void TFrm_Seferler::cxButton3Click()
{
    if (!Tbl_Liste->isOpen())
        return;
    const QVariant id = focusedId();
    if (id.isNull() || !findTrip(id, false))
        return;
    Frm_DataModule->Tbl_Sefer->setRefuseEdits(true);
    inspectSefer();
}

void TFrm_Seferler::cxButton4Click()
{
    if (!Tbl_Liste->isOpen())
        return;
    const int row = cxGridDBBandedTableView1->currentSourceRow();
    if (row < 0) {
        messages::bilgi(this, QStringLiteral("Silinecek kayıt bulunumadı !"));
        return;
    }
    if (!messages::dikkat(this, QStringLiteral("Seçili kaydı silmek istiyor musunuz ?")))
        return;
    try {
        Tbl_Liste->setCurrentRow(row);
        Tbl_Liste->remove();
        Frm_DataModule->Tr_List->commit();
    } catch (const std::exception &e) {
        // Changed, gone or locked elsewhere, or the commit failed: the user sees why, nothing of
        // the delete stays pending where no window shows it, and the list shows what is stored
        // now; after a conflict (the row was read again) it stays on that trip.
        try {
            Frm_DataModule->Tr_List->rollback();
        } catch (const std::exception &) {
            // The link is gone: the server has undone it already.
        }
        messages::errorBox(this, fb::messageOf(e));
        if (dynamic_cast<const RowConflict *>(&e))
            rereadKeepingFocus();
        else
            cxButton2Click();
    }
}

void TFrm_Seferler::cxButton6Click()
{
    GridView *view = cxGridDBBandedTableView1;
    view->clearFilters();
    view->bandView(Band::Middle)->setFocus(Qt::OtherFocusReason);
    view->focusFilterCell(view->column(columnName("EVRAKNO")));
}

void TFrm_Seferler::cxButton26Click()
{
    gridexport::exportWithDialog(cxGridDBBandedTableView1, this,
                                 QStringLiteral("Microsoft Excel Belgesi (*.xls)|*.xls"));
}

void TFrm_Seferler::cxButton7Click()
{
    chooseColumnsOf(cxGridDBBandedTableView1);
}

// ---------------------------------------------------------------------------------------------

void TFrm_Seferler::done(int r)
{
    if (!m_closed) {
        m_closed = true;
        runGuarded(this, [this] { FormClose(); });
    }
    QDialog::done(r);
}

void TFrm_Seferler::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        runGuarded(this, [this] { FormShow(); });
    }
}

bool TFrm_Seferler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // Escape in a filter cell cancels that typing; with no edit open it closes the window.
        if (!GridView::cancelEditAt(widget))
            close();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && mods == Qt::NoModifier
        && (widget == ui->ed1 || widget == ui->cxDBDateEdit1 || widget == ui->cxDBDateEdit2)) {
        runGuarded(this, [this] { cxButton2Click(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
