#pragma once
// Bulk trip entry: the trip table in an editable grid over the shared trip dataset, where trips
// are added, copied, changed and deleted row by row inside Tr_Edit and then stored together
// ("Kaydet") or undone together ("İptal").

#include <QPointer>

#include <functional>
#include <memory>

#include "widgets/editors/editdialog.h"

class CurrentRowLink;
class DatasetModel;
class GridView;
class QMenu;
class TableTotals;

namespace Ui {
class TFrm_TopluSefer;
}

class TFrm_TopluSefer : public EditDialog
{
    Q_OBJECT
public:
    // `afterSave` runs once "Kaydet" has stored the trips, before the window closes.
    explicit TFrm_TopluSefer(QWidget *parent = nullptr, std::function<void()> afterSave = {});
    ~TFrm_TopluSefer() override;

    GridView *cxGridDBBandedTableView1 = nullptr;
    QMenu *PopupMenu1 = nullptr;

private:
    void FormCreate();
    void cxButton1Click();
    void cxButton36Click();
    void cxButton4Click();
    void btn_kaydetClick();
    void cxButton2Click();

    void configureGrid();
    void configureButtons();
    void focusEvrakNo();

    std::unique_ptr<Ui::TFrm_TopluSefer> ui;
    DatasetModel *m_model = nullptr;
    TableTotals *m_totals = nullptr;
    CurrentRowLink *m_rows = nullptr;
    std::function<void()> m_afterSave;
};

extern QPointer<TFrm_TopluSefer> Frm_TopluSefer;
void openTopluSefer();
// Opened from a window that shows the trips: `afterSave` brings that window up to date.
void openTopluSeferThen(std::function<void()> afterSave);
