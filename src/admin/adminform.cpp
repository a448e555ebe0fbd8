#include "admin/adminform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "widgets/grid.h"
#include "widgets/guard.h"
#include "widgets/messages.h"

AdminForm::AdminForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
}

void AdminForm::setUp(Dataset *dataset, QList<ColumnSpec> listColumns, const QList<VerticalGridRow> &rows)
{
    m_dataset = dataset;
    m_pages = findChild<QTabWidget *>(QStringLiteral("cxPageControl1"));
    m_grid = findChild<Grid *>(QStringLiteral("cxGrid1"));
    m_vgrid = findChild<VerticalGrid *>(QStringLiteral("cxDBVerticalGrid1"));
    m_kapat = findChild<QPushButton *>(QStringLiteral("cxButton4"));
    m_kaydet = findChild<QPushButton *>(QStringLiteral("cxButton5"));
    m_vazgec = findChild<QPushButton *>(QStringLiteral("cxButton6"));
    Q_ASSERT(m_pages && m_grid && m_vgrid && m_kapat && m_kaydet && m_vazgec);
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // FormCreate.
    runGuarded(this, [this] {
        if (!m_dataset->isOpen())
            m_dataset->open();
    });

    GridView *view = m_grid->view();
    view->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    for (ColumnSpec &c : listColumns) {
        c.editable = false;
        c.headerFilter = false;
    }
    view->setColumns(listColumns);
    view->setModel(new DatasetModel(m_dataset, this));
    view->setEditable(false);
    view->setRowIndicatorVisible(false);
    view->bandView(Band::Middle)->horizontalHeader()->setStretchLastSection(true);
    for (Band b : {Band::Left, Band::Middle, Band::Right})
        if (QTableView *t = view->bandView(b))
            t->setAlternatingRowColors(true);

    // The list's focused row is the dataset's current row, both ways.
    connect(view, &GridView::currentSourceRowChanged, this,
            guarded(this, [this](int row) { syncListToDataset(row); }));
    connect(m_dataset, &DataRecord::currentChanged, this, [this, view] {
        if (m_syncing || m_dataset->currentRow() < 0)
            return;
        m_syncing = true;
        view->setCurrentSourceRow(m_dataset->currentRow());
        m_syncing = false;
    });
    if (m_dataset->currentRow() >= 0)
        view->setCurrentSourceRow(m_dataset->currentRow());

    m_vgrid->setRows(m_dataset, rows);

    connect(m_kapat, &QPushButton::clicked, this, guarded(this, [this] { closeWindow(); }));
    enterMode(Mode::Browsing);
    setFixedSize(size());
}

void AdminForm::syncListToDataset(int row)
{
    if (m_syncing || row < 0 || row == m_dataset->currentRow())
        return;
    GridView *view = m_grid->view();
    auto back = [this, view] {
        m_syncing = true;
        view->setCurrentSourceRow(m_dataset->currentRow());
        m_syncing = false;
    };
    // Moving off a row posts it; a row the window refuses to post keeps the list where it was.
    if (m_dataset->isEditing()) {
        bool posted = false;
        try {
            posted = postPending();
        } catch (...) {
            back();
            throw;
        }
        if (!posted) {
            back();
            return;
        }
    }
    m_syncing = true;
    try {
        m_dataset->setCurrentRow(row);
    } catch (...) {
        m_syncing = false;
        back();
        throw;
    }
    m_syncing = false;
}

void AdminForm::enterMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browsing;
    m_vgrid->setEnabled(editing);
    m_kaydet->setEnabled(editing);
    m_vazgec->setEnabled(editing);
    m_kapat->setEnabled(!editing);
    m_pages->setCurrentIndex(editing ? 1 : 0);
    if (editing) {
        const QList<VerticalGridRow> rows = m_vgrid->rows();
        if (!rows.isEmpty())
            m_vgrid->focusRow(rows.first().field);
    } else {
        m_grid->view()->bandView(Band::Middle)->setFocus();
    }
}

bool AdminForm::takeTypedText()
{
    return m_vgrid->commitEditor();
}

bool AdminForm::postPending()
{
    if (m_dataset->isEditing())
        m_dataset->post();
    return true;
}

void AdminForm::reread()
{
    if (m_dataset->hasCurrent())
        m_dataset->refreshCurrent();
    m_dataset->close();
    m_dataset->open();
}

void AdminForm::commitWork()
{
    Frm_DataModule_Firma->IBTransaction->commitRetaining();
}

void AdminForm::rollbackWork()
{
    Frm_DataModule_Firma->IBTransaction->rollbackRetaining();
}

void AdminForm::cancelWork()
{
    // Text still in an editor goes into the row first, so that the cancel drops it too.
    m_vgrid->commitEditor();
    if (m_dataset->isEditing())
        m_dataset->cancel();
    rollbackWork();
    reread();
}

void AdminForm::closeWindow()
{
    if (!mayClose())
        return;
    if (m_dataset->isEditing()) {
        if (messages::onay(this, QStringLiteral("Yaptığınız değişiklikleri kaydetmek istiyor musunuz?"))) {
            if (!postPending())
                return;
            commitWork();
        } else {
            m_dataset->cancel();
            rollbackWork();
        }
        reread();
    }
    m_closing = true;
    close();
}

void AdminForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_pages->setCurrentIndex(0);
    m_grid->view()->bandView(Band::Middle)->setFocus();
}

// The window has no close box and no Escape; a close from elsewhere (the window manager) takes
// the ways out it offers: what is being added or changed is given up as by "Vazgeç", then
// "Kapat" runs. Should that fail or refuse, the window stays.
void AdminForm::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        runGuarded(this, [this] {
            if (m_mode != Mode::Browsing) {
                cancelWork();
                enterMode(Mode::Browsing);
            }
            closeWindow();
        });
        event->ignore();
        return;
    }
    // FormClose.
    runGuarded(this, [this] { m_dataset->close(); });
    QDialog::closeEvent(event);
}

void AdminForm::reject()
{
    if (m_closing)
        QDialog::reject();
    else
        close();
}

void AdminForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
