/*
 * Lets the user show or hide a grid's columns by ticking them in a list. Rows are added in the
 * order of the grid's viewOrder(), and a tick travels from itemChanged by its row number back to
 * the grid, so row and column are matched by position alone. The grid is held through a QPointer
 * and tested before use, as it may be destroyed while the dialog lives.
 */
#include "trips/kolon_ayarla.h"

#include <QListWidget>

#include "ui_kolon_ayarla.h"
#include "widgets/grid/gridview.h"
#include "widgets/base/guard.h"
#include "widgets/base/openwindow.h"

QPointer<TFrm_Kolon_Ayarla> Frm_Kolon_Ayarla;

void openKolon_Ayarla()
{
    openWindow(Frm_Kolon_Ayarla);
}

void chooseColumnsOf(GridView *view)
{
    openWindow(Frm_Kolon_Ayarla, view);
}

TFrm_Kolon_Ayarla::TFrm_Kolon_Ayarla(QWidget *parent, GridView *view)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      ui(new Ui::TFrm_Kolon_Ayarla), m_view(view)
{
    ui->setupUi(this);
    setFixedSize(size());
    connect(ui->cxButton2, &QPushButton::clicked, this, &QDialog::close);
    // itemChanged also fires when code sets an item's flags or check state, so m_filling mutes it
    // while FormShow builds the list; otherwise the filling itself would call back into the grid.
    connect(ui->cxCheckListBox2, &QListWidget::itemChanged, this,
            guarded(this, [this](QListWidgetItem *item) {
                if (!m_filling)
                    cxCheckListBox2ClickCheck(ui->cxCheckListBox2->row(item));
            }));
    if (QWidget *main = openwindow::mainWindow())
        move(main->geometry().center() - rect().center());
}

TFrm_Kolon_Ayarla::~TFrm_Kolon_Ayarla()
{
    delete ui;
}

void TFrm_Kolon_Ayarla::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    runGuarded(this, [this] { FormShow(); });
}

// Filled anew at every showing, so that it shows what the grid's own chooser changed.
void TFrm_Kolon_Ayarla::FormShow()
{
    m_filling = true;
    ui->cxCheckListBox2->clear();
    if (GridView *view = m_view.data()) {
        for (GridColumn *c : view->viewOrder()) {
            auto *item = new QListWidgetItem(c->caption(), ui->cxCheckListBox2);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(c->isVisible() ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_filling = false;
    if (ui->cxCheckListBox2->count() > 0)
        ui->cxCheckListBox2->setCurrentRow(0);
    ui->cxCheckListBox2->setFocus(Qt::OtherFocusReason);
}

// Row 0 stands for the first column viewOrder() gave, row 2 for the third, so the list must not be
// sorted or filtered.
void TFrm_Kolon_Ayarla::cxCheckListBox2ClickCheck(int index)
{
    GridView *view = m_view.data();
    QListWidgetItem *item = ui->cxCheckListBox2->item(index);
    if (view && item)
        view->setColumnVisibleAt(index, item->checkState() == Qt::Checked);
}
