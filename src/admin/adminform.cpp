/*
 * Ties a list grid and a vertical editing grid to one dataset and moves the window between
 * browsing and editing. setUp has to run first, because it finds the controls that the other
 * methods reach through member pointers. saveWork and cancelWork end the work and report it
 * through workEnded, but leave the mode alone, so their caller switches it. Closing goes through
 * closeWindow, which settles pending work before it leaves.
 */
#include "admin/adminform.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "widgets/base/guard.h"
#include "widgets/base/messages.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/rowlink.h"

AdminForm::AdminForm(Dataset *dataset, QWidget *parent)
    : EditDialog({Frm_DataModule_Firma->IBTransaction, {dataset}}, parent), m_dataset(dataset)
{
}

// The column name is a fixed prefix plus the field, so "UNVANI" becomes cxGrid1DBTableView1UNVANI.
ColumnSpec AdminForm::listColumn(const char *field, const QString &caption, int width)
{
    ColumnSpec c;
    c.name = QStringLiteral("cxGrid1DBTableView1") + QLatin1String(field);
    c.caption = caption;
    c.field = QLatin1String(field);
    c.width = width;
    c.editable = false;
    c.headerFilter = false;
    return c;
}

void AdminForm::setUp(const QIcon &icon, const QList<ColumnSpec> &listColumns, const QList<VerticalGridRow> &rows)
{
    m_pages = findChild<QTabWidget *>(QStringLiteral("cxPageControl1"));
    m_grid = findChild<Grid *>(QStringLiteral("cxGrid1"));
    m_vgrid = findChild<VerticalGrid *>(QStringLiteral("cxDBVerticalGrid1"));
    m_kapat = findChild<QPushButton *>(QStringLiteral("cxButton4"));
    m_kaydet = findChild<QPushButton *>(QStringLiteral("cxButton5"));
    m_vazgec = findChild<QPushButton *>(QStringLiteral("cxButton6"));
    Q_ASSERT(m_pages && m_grid && m_vgrid && m_kapat && m_kaydet && m_vazgec);
    // Push buttons in a QDialog are auto-default, so Enter pressed in an editor could click one of
    // them.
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
    // The icon column borrows the ID field but gets its own name, in place of the one listColumn
    // derives from the field.
    ColumnSpec image = listColumn("ID", QString(), 24);
    image.name = QStringLiteral("cxGrid1DBTableView1Column1");
    image.kind = ColumnKind::Image;
    image.icon = icon;
    view->setColumns(QList<ColumnSpec>{image} + listColumns);
    view->setModel(new DatasetModel(m_dataset, this));
    view->setEditable(false);
    view->setRowIndicatorVisible(false);
    view->bandView(Band::Middle)->horizontalHeader()->setStretchLastSection(true);
    // Every other row tinted, plainly enough to follow a row across.
    for (Band b : {Band::Left, Band::Middle, Band::Right}) {
        if (QTableView *t = view->bandView(b)) {
            t->setAlternatingRowColors(true);
            QPalette p = t->palette();
            p.setColor(QPalette::AlternateBase, QColor(0xee, 0xf2, 0xf8));
            t->setPalette(p);
        }
    }

    // The list's focused row is the dataset's current row, both ways; moving off a row posts
    // it, and a row the window refuses to post keeps the list where it was.
    auto *link = new CurrentRowLink(view, m_dataset, this);
    link->setLeaveCheck([this] { return postPending(); });

    m_vgrid->setRows(m_dataset, rows);

    // Only "Kapat" is connected here. Saving and cancelling need the window's own checks and mode
    // change, so the derived class connects those buttons.
    connect(m_kapat, &QPushButton::clicked, this, guarded(this, [this] { closeWindow(); }));
    addSaveShortcut(m_kaydet);
    enterMode(Mode::Browsing);
    setFixedSize(size());
}

// Adding and Changing are treated alike. "Kapat" is enabled only while browsing, so an edit has to
// end by saving or cancelling first. The vertical grid is enabled and its tab shown before a row
// is focused, since a disabled or hidden widget cannot take the focus.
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

bool AdminForm::postPending()
{
    if (m_dataset->isEditing())
        m_dataset->post();
    return true;
}

// An error other than RereadFailed passes through to the caller with workEnded not called, so
// whatever a derived window has noted about the work is still there for another try.
void AdminForm::saveWork(UnitOfWork::Reread how)
{
    try {
        work().save(how);
    } catch (const RereadFailed &e) {
        // Committed: what the work made stays, and the window goes on as after a save.
        workEnded(true);
        messages::errorBox(this, e.message());
        return;
    }
    workEnded(true);
}

void AdminForm::cancelWork()
{
    cancel(UnitOfWork::Reread::Reopen);
    workEnded(false);
}

// Leaving comes last: a refused post returns early, and a save that throws skips it, so in both
// cases the window stays open with its work.
void AdminForm::closeWindow()
{
    if (!mayClose())
        return;
    if (work().isPending()) {
        if (messages::onay(this, QStringLiteral("Yaptığınız değişiklikleri kaydetmek istiyor musunuz?"))) {
            if (!postPending())
                return;
            saveWork();
        } else {
            cancelWork();
        }
    }
    leave(QDialog::Rejected);
}

void AdminForm::closeRequested()
{
    // Cancelling first means closeWindow does not ask whether to keep a half-typed row.
    if (m_mode != Mode::Browsing) {
        cancelWork();
        enterMode(Mode::Browsing);
    }
    closeWindow();
}

void AdminForm::closing()
{
    // setUp opens the dataset only when it is closed, so closing it here makes the next window
    // read the rows again.
    m_dataset->close();
}

void AdminForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, and only the first showing may reset the tab and the
    // focus.
    if (m_shown)
        return;
    m_shown = true;
    m_pages->setCurrentIndex(0);
    m_grid->view()->bandView(Band::Middle)->setFocus();
}
