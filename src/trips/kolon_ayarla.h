#pragma once
// The column chooser: the trip list's columns as a check list, each tick showing or hiding
// its column at once. It keeps nothing itself; the trip list stores its layout.

#include <QDialog>
#include <QPointer>

class GridView;

namespace Ui {
class TFrm_Kolon_Ayarla;
}

namespace columnchooser {

// Which window's grid the chooser works on; set by that window before it opens the chooser.
enum class Target { None, Seferler };
Target target();
void setTarget(Target target);

} // namespace columnchooser

class TFrm_Kolon_Ayarla : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Kolon_Ayarla(QWidget *parent = nullptr);
    ~TFrm_Kolon_Ayarla() override;

private:
    void FormShow();
    void cxCheckListBox2ClickCheck(int index);
    // The view the target marker names, while its window exists.
    GridView *targetView() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrm_Kolon_Ayarla *ui;
    bool m_filling = false;
};

extern QPointer<TFrm_Kolon_Ayarla> Frm_Kolon_Ayarla;
void openKolon_Ayarla();
