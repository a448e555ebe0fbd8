#pragma once
// The column chooser: the trip list's columns as a check list, each tick showing or hiding
// its column at once. It keeps nothing itself; the trip list stores its layout.

#include <QDialog>
#include <QPointer>

class GridView;

namespace Ui {
class TFrm_Kolon_Ayarla;
}

class TFrm_Kolon_Ayarla : public QDialog
{
    Q_OBJECT
public:
    // Works on `view`'s columns; with none, or once it is gone, the list stays empty.
    explicit TFrm_Kolon_Ayarla(QWidget *parent = nullptr, GridView *view = nullptr);
    ~TFrm_Kolon_Ayarla() override;

private:
    void FormShow();
    void cxCheckListBox2ClickCheck(int index);

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrm_Kolon_Ayarla *ui;
    bool m_filling = false;
    QPointer<GridView> m_view;
};

extern QPointer<TFrm_Kolon_Ayarla> Frm_Kolon_Ayarla;
void openKolon_Ayarla();
// The chooser over one grid's columns.
void chooseColumnsOf(GridView *view);
