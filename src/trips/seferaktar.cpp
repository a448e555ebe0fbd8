/*
 * Lets the clerk bring trips in from a file, with an import engine doing the reading, matching,
 * checking and storing. The engine holds the file, its read options, the column mapping and the
 * check's result; the window keeps no copy and redraws itself from the engine after each change.
 * Storing is offered only while the engine reports a completed check and has nothing against the
 * choices ticked. Checking and storing run on the GUI thread with events let through, so a busy
 * flag shuts the controls and a cancel flag carries the wish to stop.
 */
#include "trips/seferaktar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTreeWidget>

#include "data/formats.h"
#include "import/tripimport.h"
#include "trips/tripcolumns.h"
#include "ui_seferaktar.h"
#include "widgets/base/guard.h"
#include "widgets/base/messages.h"
#include "widgets/base/openwindow.h"

// Qt sets this pointer to null when the window is destroyed, so it does not dangle after a close.
QPointer<TFrm_SeferAktar> Frm_SeferAktar;

void openSeferAktar()
{
    openWindow(Frm_SeferAktar);
}

void openSeferAktarThen(TFrm_SeferAktar::AfterImport afterImport)
{
    openWindow(Frm_SeferAktar, std::move(afterImport));
}

namespace {

// The trip columns as the bulk entry shows them, left to right; the key is drawn, not read.
QStringList importFields()
{
    // Addresses are collected, not copies, so tripColumns() has to hand out a list that outlives
    // the loop.
    QList<const TripColumn *> shown;
    for (const TripColumn &c : tripColumns())
        if (qstrcmp(c.field, "ID") != 0)
            shown << &c;
    // The band decides first and the place only within it: band 0, place 9 comes before band 1,
    // place 0.
    std::sort(shown.begin(), shown.end(), [](const TripColumn *a, const TripColumn *b) {
        return std::pair(a->band, a->entryPlace) < std::pair(b->band, b->entryPlace);
    });
    QStringList out;
    for (const TripColumn *c : shown)
        out << QLatin1String(c->field);
    return out;
}

// A name that is no trip column comes back as it is, so a label or a problem line still shows what
// the engine called it.
QString captionOf(const QString &field)
{
    for (const TripColumn &c : tripColumns())
        if (field == QLatin1String(c.field))
            return QString::fromUtf8(c.caption);
    return field;
}

QString previewText(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::QDate:
        return formats::date(cell.toDate());
    case QMetaType::QTime:
        return formats::time(cell.toTime(), true);
    case QMetaType::QDateTime:
        return formats::date(cell.toDateTime().date()) + QLatin1Char(' ')
               + formats::time(cell.toDateTime().time(), true);
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2, held as 0.30000000000000004,
        // shows as 0.3.
        return formats::locale().toString(cell.toDouble(), 'g', 15);
    default:
        return cell.toString();
    }
}

} // namespace

TFrm_SeferAktar::TFrm_SeferAktar(QWidget *parent, AfterImport afterImport)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_SeferAktar>()), m_afterImport(std::move(afterImport))
{
    ui->setupUi(this);
    // Each entry carries its value as item data. showFile finds the entry by that value and
    // readOptionsChanged casts it back, so the captions can change freely but the data types must
    // match on both sides.
    ui->cb_tur->addItem(QStringLiteral("CSV (metin)"), int(import::FileKind::Csv));
    ui->cb_tur->addItem(QStringLiteral("Excel 2007+ (.xlsx)"), int(import::FileKind::Xlsx));
    ui->cb_tur->addItem(QStringLiteral("Excel 97-2003 (.xls)"), int(import::FileKind::Xls));
    ui->cb_ayirici->addItem(QStringLiteral("Noktalı virgül ( ; )"), QChar(u';'));
    ui->cb_ayirici->addItem(QStringLiteral("Virgül ( , )"), QChar(u','));
    ui->cb_ayirici->addItem(QStringLiteral("Sekme"), QChar(u'\t'));
    ui->cb_kodlama->addItem(QStringLiteral("UTF-8"), int(import::TextEncoding::Utf8));
    ui->cb_kodlama->addItem(QStringLiteral("Windows-1254 (Türkçe)"), int(import::TextEncoding::Windows1254));
    ui->tree_sorunlar->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Preview rows a line of text high: as many of them show as the window has room for.
    ui->tbl_onizleme->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->tbl_onizleme->verticalHeader()->setDefaultSectionSize(ui->tbl_onizleme->fontMetrics().height() + 6);
    ui->progressBar->setVisible(false);
    // Enter in the file name reads the file; no button is pressed by it.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // This needs the three lists above filled, since showFile looks its entries up in them, and it
    // creates the engine that the handlers connected below work on.
    runGuarded(this, [this] { FormCreate(); });
    ui->ed_dosya->setFocus(Qt::OtherFocusReason);

    connect(ui->ed_dosya, &QLineEdit::returnPressed, this, guarded(this, [this] { ed_dosyaReturnPressed(); }));
    connect(ui->btn_gozat, &QPushButton::clicked, this, guarded(this, [this] { btn_gozatClick(); }));
    for (QComboBox *box : {ui->cb_tur, ui->cb_ayirici, ui->cb_kodlama})
        connect(box, &QComboBox::currentIndexChanged, this, guarded(this, [this] { readOptionsChanged(); }));
    connect(ui->chk_baslik, &QCheckBox::toggled, this, guarded(this, [this] { chk_baslikClick(); }));
    // These choices leave the check's result alone and only decide what is stored from it, so the
    // button and the row count are worked out again without a new check.
    for (QCheckBox *box : {ui->chk_tanimekle, ui->chk_sorunlu, ui->chk_mukerrer})
        connect(box, &QCheckBox::toggled, this, guarded(this, [this] { updateAktar(); }));
    connect(ui->btn_denetle, &QPushButton::clicked, this, guarded(this, [this] { btn_denetleClick(); }));
    connect(ui->btn_aktar, &QPushButton::clicked, this, guarded(this, [this] { btn_aktarClick(); }));
    connect(ui->btn_iptal, &QPushButton::clicked, this, guarded(this, [this] { btn_iptalClick(); }));
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
TFrm_SeferAktar::~TFrm_SeferAktar() = default;

void TFrm_SeferAktar::FormCreate()
{
    m_import = std::make_unique<import::TripImport>(importFields());
    // The cast is unchecked: the group box in the form must keep a grid layout.
    auto *grid = static_cast<QGridLayout *>(ui->grp_eslesme->layout());
    const QList<import::TargetColumn> &columns = m_import->columns();
    // Two pairs of caption and list to a line, in the bulk entry's order, beside the preview:
    // the rows below keep the window's height for the preview and the problems.
    for (int t = 0; t < columns.size(); ++t) {
        auto *label = new QLabel(captionOf(columns[t].field) + QLatin1Char(':'), ui->grp_eslesme);
        auto *box = new QComboBox(ui->grp_eslesme);
        box->setObjectName(QStringLiteral("cb_") + columns[t].field);
        label->setObjectName(QStringLiteral("lbl_") + columns[t].field);
        label->setBuddy(box);
        // As wide as the line allows, not as the longest header asks.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        grid->addWidget(label, t / 2, (t % 2) * 2);
        grid->addWidget(box, t / 2, (t % 2) * 2 + 1);
        // A box's place in this list is its target column's index in the engine; showMapping and
        // mappingChanged both rely on that.
        m_mappingBoxes << box;
        connect(box, &QComboBox::currentIndexChanged, this, guarded(this, [this, t, box] {
                    if (!m_showing)
                        mappingChanged(t, box->currentData().toInt());
                }));
    }
    // With no file chosen yet, this shows the engine's starting options.
    showFile();
}

void TFrm_SeferAktar::openFile(const QString &path)
{
    ui->ed_dosya->setText(path);
    runGuarded(this, [this] { ed_dosyaReturnPressed(); });
}

// ---------------------------------------------------------------------------------------------
// The file

void TFrm_SeferAktar::ed_dosyaReturnPressed()
{
    const QString path = ui->ed_dosya->text().trimmed();
    if (path.isEmpty())
        return;
    QString error;
    const bool ok = m_import->openFile(path, &error);
    // Redrawn whether or not the file could be read, and before the message, so the window behind
    // the message already matches the engine.
    showFile();
    if (!ok)
        messages::uyari(this, error);
}

void TFrm_SeferAktar::btn_gozatClick()
{
    // Browsing starts in the folder of the file already named, or in Documents when the field is
    // empty.
    const QString start = ui->ed_dosya->text().isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              : QFileInfo(ui->ed_dosya->text()).absolutePath();
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Aktarılacak Dosya"), start,
        QStringLiteral("Sefer dosyaları (*.csv *.txt *.xlsx *.xls);;Tüm dosyalar (*)"), nullptr,
        QFileDialog::DontUseNativeDialog);
    // An empty path means the dialog was cancelled; the file shown stays.
    if (!path.isEmpty())
        openFile(QDir::toNativeSeparators(path));
}

void TFrm_SeferAktar::readOptionsChanged()
{
    // showFile sets these same boxes. Without the first test, each change it makes would read the
    // file again from within the redraw.
    if (m_showing || m_import->path().isEmpty())
        return;
    import::CsvOptions csv = m_import->csvOptions();
    // Only these two settings are replaced in the copy; the engine's other CSV options go back
    // unchanged.
    csv.delimiter = ui->cb_ayirici->currentData().toChar();
    csv.encoding = import::TextEncoding(ui->cb_kodlama->currentData().toInt());
    QString error;
    const bool ok = m_import->reopen(import::FileKind(ui->cb_tur->currentData().toInt()), csv, &error);
    showFile();
    if (!ok)
        messages::uyari(this, error);
}

void TFrm_SeferAktar::chk_baslikClick()
{
    if (m_showing)
        return;
    m_import->setHeaderRow(ui->chk_baslik->isChecked());
    showFile();
}

// fileColumn counts from 0, and -1 means the target is not imported. The preview does not depend
// on the mapping, so only the check's display is renewed.
void TFrm_SeferAktar::mappingChanged(int target, int fileColumn)
{
    m_import->setMapping(target, fileColumn);
    showCheck();
}

// Everything the window shows of the file, as the engine has it now.
void TFrm_SeferAktar::showFile()
{
    m_showing = true;
    const bool csv = m_import->kind() == import::FileKind::Csv;
    ui->cb_tur->setCurrentIndex(ui->cb_tur->findData(int(m_import->kind())));
    // A delimiter outside the three entries gives index -1, which leaves the box blank.
    ui->cb_ayirici->setCurrentIndex(ui->cb_ayirici->findData(m_import->csvOptions().delimiter));
    ui->cb_kodlama->setCurrentIndex(ui->cb_kodlama->findData(int(m_import->csvOptions().encoding)));
    ui->cb_ayirici->setEnabled(csv);
    ui->cb_kodlama->setEnabled(csv);
    ui->chk_baslik->setChecked(m_import->headerRow());
    // The flag is a plain bool, not a counter. showMapping raises and lowers it itself, so it is
    // called after this stretch and not inside it.
    m_showing = false;
    showPreview();
    showMapping();
    showCheck();
}

void TFrm_SeferAktar::showPreview()
{
    QTableWidget *table = ui->tbl_onizleme;
    table->clear();
    const QList<import::Row> &rows = m_import->preview();
    const int first = m_import->headerRow() && !rows.isEmpty() ? 1 : 0;
    const QStringList columns = m_import->fileColumns();
    table->setColumnCount(int(columns.size()));
    table->setRowCount(int(rows.size()) - first);
    QStringList headers;
    // The column's name is filled in last, so a "%1" inside it is not taken for a placeholder. The
    // number in front keeps columns with equal names apart.
    for (int c = 0; c < columns.size(); ++c)
        headers << QStringLiteral("%1: %2").arg(c + 1).arg(columns[c]);
    table->setHorizontalHeaderLabels(headers);
    QStringList rowNumbers;
    for (int r = first; r < rows.size(); ++r) {
        // The row numbers run parallel to the preview rows, header included, so they are indexed
        // by r and not by the table's line.
        rowNumbers << QString::number(m_import->previewRowNumbers().at(r));
        // A row shorter than the column list leaves its remaining cells empty.
        for (int c = 0; c < rows[r].size(); ++c)
            table->setItem(r - first, c, new QTableWidgetItem(previewText(rows[r].at(c))));
    }
    table->setVerticalHeaderLabels(rowNumbers);
}

void TFrm_SeferAktar::showMapping()
{
    // Clearing and refilling a box emits index changes. Without the flag these would write a
    // passing choice into the engine's mapping before it is read below.
    m_showing = true;
    const QStringList columns = m_import->fileColumns();
    for (int t = 0; t < m_mappingBoxes.size(); ++t) {
        QComboBox *box = m_mappingBoxes[t];
        box->clear();
        box->addItem(QStringLiteral("(aktarılmaz)"), -1);
        for (int c = 0; c < columns.size(); ++c)
            box->addItem(QStringLiteral("%1: %2").arg(c + 1).arg(columns[c]), c);
        // The search is by file column, not by place in the list: file column 2 is captioned "3:
        // ..." and sits at index 3, because "(aktarılmaz)" with data -1 takes index 0.
        box->setCurrentIndex(box->findData(m_import->mapping().at(t)));
    }
    m_showing = false;
}

// ---------------------------------------------------------------------------------------------
// Checking and storing

void TFrm_SeferAktar::showCheck()
{
    QTreeWidget *tree = ui->tree_sorunlar;
    tree->clear();
    if (!m_import->isChecked()) {
        ui->lbl_ozet->setText(m_import->path().isEmpty() ? QString()
                                                         : QStringLiteral("Aktarmadan önce dosyayı denetleyin."));
        // Needed on this early way out too; otherwise the store button could stay enabled from an
        // earlier check.
        updateAktar();
        return;
    }
    QList<QTreeWidgetItem *> items;
    for (const import::TripImport::Problem &p : m_import->problems())
        items << new QTreeWidgetItem({QString::number(p.row), captionOf(p.column), p.reason});
    // The engine can count more problems than it lists. With 1250 counted and 1000 listed, the
    // last line says 250 more.
    if (m_import->problemCount() > qint64(m_import->problems().size()))
        items << new QTreeWidgetItem({QString(), QString(),
                                      QStringLiteral("... ve %1 sorun daha")
                                          .arg(m_import->problemCount() - qint64(m_import->problems().size()))});
    // The tree now owns the items, and its next clear() deletes them.
    tree->addTopLevelItems(items);
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
    ui->lbl_ozet->setText(QStringLiteral("%1 satır okundu: %2 satırda okunamayan değer, %3 satırda tanımlarda "
                                         "olmayan değer, %4 satırda daha önce geçen evrak numarası.")
                              .arg(m_import->dataRows())
                              .arg(m_import->badRows())
                              .arg(m_import->missingLookupRows())
                              .arg(m_import->duplicateRows()));
    updateAktar();
}

void TFrm_SeferAktar::updateAktar()
{
    import::TripImport::Choices choices;
    choices.addMissingLookups = ui->chk_tanimekle->isChecked();
    choices.leaveOutBadRows = ui->chk_sorunlu->isChecked();
    choices.includeDuplicates = ui->chk_mukerrer->isChecked();
    // The engine is asked for a refusal only when a check stands; an empty answer means nothing
    // speaks against storing.
    const QString why = m_import->isChecked() ? m_import->refusal(choices) : QString();
    ui->btn_aktar->setEnabled(!m_busy && m_import->isChecked() && why.isEmpty());
    ui->btn_denetle->setEnabled(!m_busy && !m_import->path().isEmpty() && !m_import->preview().isEmpty());
    // While a step runs, the status line keeps the text setBusy put there.
    if (m_busy)
        return;
    if (!m_import->isChecked())
        ui->lbl_durum->clear();
    else if (!why.isEmpty())
        ui->lbl_durum->setText(why);
    else
        ui->lbl_durum->setText(QStringLiteral("Aktarılacak: %1 satır.").arg(m_import->rowsToStore(choices)));
}

void TFrm_SeferAktar::setBusy(bool busy)
{
    m_busy = busy;
    // Cleared at the start and at the end, so an old "İptal" cannot stop the next step. After
    // runStep the flag therefore tells nothing, and callers go by the outcome.
    m_cancelled = false;
    // Events are handled during a step, so an enabled control could change the file or the mapping
    // in its middle. "İptal" is left out because it must stay clickable; updateAktar sees to the
    // check and store buttons.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->ed_dosya, ui->btn_gozat, ui->cb_tur, ui->cb_ayirici,
                                                       ui->cb_kodlama, ui->chk_baslik, ui->grp_eslesme,
                                                       ui->chk_tanimekle, ui->chk_sorunlu, ui->chk_mukerrer})
        w->setEnabled(!busy);
    // The loop has just enabled everything, but delimiter and encoding apply to CSV files only.
    if (!busy && m_import->kind() != import::FileKind::Csv) {
        ui->cb_ayirici->setEnabled(false);
        ui->cb_kodlama->setEnabled(false);
    }
    ui->progressBar->setValue(0);
    ui->progressBar->setVisible(busy);
    if (busy)
        ui->lbl_durum->setText(QStringLiteral("Çalışıyor... (durdurmak için İptal)"));
    // Comes last, as it reads m_busy and, once the step is over, replaces the working text.
    updateAktar();
}

// Runs a long step on the GUI thread; the events it lets through in between are the clerk's
// "İptal" and the painting of the progress bar.
bool TFrm_SeferAktar::runStep(const std::function<bool(const std::function<bool(qint64, qint64)> &)> &step)
{
    setBusy(true);
    const auto progress = [this](qint64 done, qint64 total) {
        // The bar counts in thousandths: 250 of 2000 gives 125. A total of 0 leaves it where it is
        // and avoids dividing by zero.
        if (total > 0)
            ui->progressBar->setValue(int(std::min<qint64>(1000, done * 1000 / total)));
        // A click on "İptal" is handled inside this call, so the flag is read right after it;
        // returning false asks the step to stop.
        QApplication::processEvents();
        return !m_cancelled;
    };
    bool ok = false;
    try {
        ok = step(progress);
    } catch (...) {
        // Without this a step that throws would leave the window busy for good, and reject() would
        // then refuse to close it.
        setBusy(false);
        throw;
    }
    setBusy(false);
    return ok;
}

void TFrm_SeferAktar::btn_denetleClick()
{
    QString error;
    import::TripImport::Outcome outcome = import::TripImport::Outcome::Failed;
    // The returned bool is not used, because false cannot tell a cancelled check from a failed
    // one; the captured outcome can.
    runStep([&](const auto &progress) {
        outcome = m_import->check(progress, &error);
        return outcome == import::TripImport::Outcome::Done;
    });
    if (outcome == import::TripImport::Outcome::Done)
        m_import->rememberMapping();
    // Runs after runStep has ended the busy state, so that the buttons and the status line are set
    // from the new result. A cancelled check is redrawn as well, but brings no message.
    showCheck();
    if (outcome == import::TripImport::Outcome::Failed)
        messages::uyari(this, error);
}

void TFrm_SeferAktar::btn_aktarClick()
{
    import::TripImport::Choices choices;
    // Read before the step starts; the boxes are disabled while it runs, so what is stored follows
    // what was ticked at the click.
    choices.addMissingLookups = ui->chk_tanimekle->isChecked();
    choices.leaveOutBadRows = ui->chk_sorunlu->isChecked();
    choices.includeDuplicates = ui->chk_mukerrer->isChecked();
    import::TripImport::Stored stored;
    QString error;
    import::TripImport::Outcome outcome = import::TripImport::Outcome::Failed;
    runStep([&](const auto &progress) {
        outcome = m_import->store(choices, progress, &stored, &error);
        return outcome == import::TripImport::Outcome::Done;
    });
    switch (outcome) {
    case import::TripImport::Outcome::Cancelled:
        // Set only now, because the end of runStep goes through updateAktar, which rewrites this
        // line. The window stays open after a cancel or a failure, so the clerk can try again.
        ui->lbl_durum->setText(QStringLiteral("Aktarma iptal edildi; hiçbir sefer kaydedilmedi."));
        return;
    case import::TripImport::Outcome::Failed:
        messages::errorBox(this, QStringLiteral("Aktarma yapılamadı; hiçbir sefer kaydedilmedi.\n") + error);
        return;
    case import::TripImport::Outcome::Done:
        break;
    }
    m_import->rememberMapping();
    QString text = QStringLiteral("%1 sefer aktarıldı.").arg(stored.rows);
    if (stored.lookupValues > 0)
        text += QStringLiteral("\n%1 değer tanımlara eklendi.").arg(stored.lookupValues);
    messages::bilgi(this, text);
    // Without a valid first date there is no range to hand on, and the callback is skipped.
    if (m_afterImport && stored.first.isValid())
        m_afterImport(stored.first, stored.last);
    accept();
}

// During a step this handler runs from inside the step's own event processing, so it only raises
// the flag; the step learns of it when its progress call returns.
void TFrm_SeferAktar::btn_iptalClick()
{
    if (m_busy)
        m_cancelled = true;
    else
        QDialog::reject();
}

// Qt brings both Escape and the close box through here. As long as the dialog stays visible, Qt
// ignores the close event, so raising the flag is enough to keep the window open.
void TFrm_SeferAktar::reject()
{
    // Escape and the close box stop a running step instead of leaving in its middle.
    if (m_busy)
        m_cancelled = true;
    else
        QDialog::reject();
}
