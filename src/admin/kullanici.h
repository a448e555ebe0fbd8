#pragma once
// The user window: lists the program's users and adds, changes and deletes them; a password
// is stored only as its hash, and the last administrator stays one.

#include <QPointer>

#include <memory>

#include "admin/adminform.h"

namespace Ui {
class TFrm_Kullanici;
}

class TFrm_Kullanici : public AdminForm
{
    Q_OBJECT
public:
    explicit TFrm_Kullanici(QWidget *parent = nullptr);
    ~TFrm_Kullanici() override;

private:
    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton5Click();
    void cxButton6Click();

    bool postPending() override;
    bool mayClose() override;

    std::unique_ptr<Ui::TFrm_Kullanici> ui;
};

extern QPointer<TFrm_Kullanici> Frm_Kullanici;
// Opens the window for an administrator (or anyone, while the installation has none).
void openKullanici();
