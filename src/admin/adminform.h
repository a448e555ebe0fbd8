#pragma once
// The design the company and the user windows share: a fixed dialog with a list tab (a
// read-only grid of the company database's dataset) and a definition tab (a vertical grid on
// the same dataset's current row), and "Kapat" below them. Work is posted at once into the
// company database's one transaction and ends with "Kaydet" (commit) or "Vazgeç" (rollback).
// Each window names its controls alike (cxPageControl1, cxTabSheet1/2, cxGrid1,
// cxDBVerticalGrid1, cxButton4/5/6), so that this class finds them after the window's own
// layout is set up.

#include <QDialog>
#include <QList>

#include "widgets/gridcolumn.h"
#include "widgets/verticalgrid.h"

class Dataset;
class Grid;
class QPushButton;
class QTabWidget;

class AdminForm : public QDialog
{
    Q_OBJECT
public:
    // The states of the window's table: which controls are enabled, which tab shows.
    enum class Mode { Browsing, Adding, Changing };
    Mode mode() const { return m_mode; }
    Dataset *dataset() const { return m_dataset; }

protected:
    AdminForm(QWidget *parent);

    // Called by the window once its layout is set up: opens the dataset and fills the grids.
    void setUp(Dataset *dataset, QList<ColumnSpec> listColumns, const QList<VerticalGridRow> &rows);

    // Enables the controls of a state; entering adding or changing shows the definition tab
    // with its first row focused, entering browsing shows the list.
    void enterMode(Mode mode);
    // Takes what is being typed into the row; false when the editor refused it.
    bool takeTypedText();

    // The dataset's row being edited or inserted is posted; a window may refuse (and say so).
    virtual bool postPending();
    // Refreshes the current row, then closes and reopens the dataset: the list starts at its
    // first row again.
    void reread();
    // The window's own "Vazgeç": the pending edit is dropped and the transaction rolled back.
    void cancelWork();
    // "Kapat": asks about a row still being edited, then closes; a window may keep itself open.
    void closeWindow();
    virtual bool mayClose() { return true; }

    // The transaction's work, ended keeping its context.
    virtual void commitWork();
    virtual void rollbackWork();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Whoever rejects the dialog closes it the window's own way.
    void reject() override;

    QTabWidget *m_pages = nullptr;
    Grid *m_grid = nullptr;
    VerticalGrid *m_vgrid = nullptr;
    QPushButton *m_kapat = nullptr;
    QPushButton *m_kaydet = nullptr;
    QPushButton *m_vazgec = nullptr;

private:
    void syncListToDataset(int sourceRow);

    Dataset *m_dataset = nullptr;
    Mode m_mode = Mode::Browsing;
    bool m_shown = false;
    bool m_closing = false;
    bool m_syncing = false;
};
