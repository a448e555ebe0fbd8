#pragma once
// The general settings window: the number of decimals of quantities, stored in the one row of
// TANIMLAR and applied to both shared number definitions on saving. Left through "Kaydet" or
// "İptal" only: Escape does nothing, and a close from elsewhere cancels.

#include <QPointer>

#include <memory>

#include "widgets/editors/editdialog.h"

namespace Ui {
class TFrm_Tanimlar;
}

class TFrm_Tanimlar : public EditDialog
{
    Q_OBJECT
public:
    explicit TFrm_Tanimlar(QWidget *parent = nullptr);
    ~TFrm_Tanimlar() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cxButton1Click();
    void cxButton2Click();
    void showEmptyWhenNoValue();

    std::unique_ptr<Ui::TFrm_Tanimlar> ui;
    bool m_startingRow = false;
};

extern QPointer<TFrm_Tanimlar> Frm_Tanimlar;
void openTanimlar();
