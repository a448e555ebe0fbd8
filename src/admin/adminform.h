#pragma once
// The design the company and the user windows share: a fixed dialog with a list tab (a
// read-only grid of the company database's dataset) and a definition tab (a vertical grid on
// the same dataset's current row), and "Kapat" below them. Rows are posted at once into the
// company database's one transaction, shared with the login; "Kaydet" commits and "Vazgeç"
// rolls back, and the window stays open until "Kapat". Each window names its controls alike
// (cxPageControl1, cxGrid1, cxDBVerticalGrid1, cxButton4/5/6), so that this class finds them
// once the window's own layout is set up.

#include <QList>
#include <QPointer>

#include "admin/rights.h"
#include "widgets/editors/editdialog.h"
#include "widgets/columns/gridcolumn.h"
#include "widgets/base/openwindow.h"
#include "widgets/editors/verticalgrid.h"

class Dataset;
class Grid;
class QPushButton;
class QTabWidget;

// The open operation of both windows: for an administrator, or for anyone while the
// installation has none.
template <class W> void openAdminWindow(QPointer<W> &ref)
{
    if (rights::checkAdministrator(openwindow::owner()))
        openWindow(ref);
}

class AdminForm : public EditDialog
{
    Q_OBJECT
public:
    // The states of the window's table: which controls are enabled, which tab shows.
    enum class Mode { Browsing, Adding, Changing };
    Mode mode() const { return m_mode; }
    Dataset *dataset() const { return m_dataset; }

protected:
    AdminForm(Dataset *dataset, QWidget *parent);

    // Called by the window once its layout is set up: opens the dataset and fills the grids.
    // The list starts with a narrow column showing `icon` on every row.
    void setUp(const QIcon &icon, const QList<ColumnSpec> &listColumns, const QList<VerticalGridRow> &rows);
    // A read-only list column of a field.
    static ColumnSpec listColumn(const char *field, const QString &caption, int width);

    // Enables the controls of a state; entering adding or changing shows the definition tab
    // with its first row focused, entering browsing shows the list.
    void enterMode(Mode mode);

    // The row being edited or inserted is posted; a window may refuse (and say so).
    virtual bool postPending();
    // The work ends: committed, or rolled back with what was typed. Either way the list then
    // starts at its first row again, unless the window asks for the current row to be kept.
    void saveWork(UnitOfWork::Reread how = UnitOfWork::Reread::Reopen);
    void cancelWork();
    // Told after the work was saved or cancelled.
    virtual void workEnded(bool saved) { Q_UNUSED(saved); }
    // "Kapat": asks about a row still being edited, then leaves; a window may keep itself open.
    void closeWindow();
    virtual bool mayClose() { return true; }

    // Closed from elsewhere, the window takes the ways out it offers: what is being added or
    // changed is given up as by "Vazgeç", then "Kapat" runs.
    void closeRequested() override;
    // FormClose.
    void closing() override;
    void showEvent(QShowEvent *event) override;

    QTabWidget *m_pages = nullptr;
    Grid *m_grid = nullptr;
    VerticalGrid *m_vgrid = nullptr;
    QPushButton *m_kapat = nullptr;
    QPushButton *m_kaydet = nullptr;
    QPushButton *m_vazgec = nullptr;

private:
    Dataset *m_dataset;
    Mode m_mode = Mode::Browsing;
    bool m_shown = false;
};
