#pragma once
// The trip entry form: one row of Tbl_Sefer in labelled editors, prepared by the caller,
// ended by "Kaydet" (commit) or "İptal" (rollback).

#include <QPointer>

#include <functional>
#include <memory>

#include "widgets/editors/editdialog.h"

namespace Ui {
class TFrm_Sefer;
}

namespace trips {

// Starting a new trip, shared by the main window's "Sefer Giriş " and the trip list's
// "Sefer Ekle": a fresh row with today's date and the current time, posted uncommitted in
// Tr_Edit and back in edit state, then the form.
void startNewTrip();

} // namespace trips

class TFrm_Sefer : public EditDialog
{
    Q_OBJECT
public:
    // Inspecting: the row is only shown; "Kaydet" is disabled, and the dataset, which the
    // opener set to refuse changes, is set back to take them when the form closes.
    enum class Mode { Edit, Inspect };
    explicit TFrm_Sefer(QWidget *parent = nullptr, Mode mode = Mode::Edit);
    ~TFrm_Sefer() override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void btn_kaydetClick();
    void cxButton2Click();
    void cxDBCurrencyEdit5PropertiesEditValueChanged();
    bool survivesDeletion(const std::function<void()> &step);

    void bindEditors();
    void setFocusOrder();

protected:
    void showEvent(QShowEvent *e) override;
    void closing() override;

private:
    std::unique_ptr<Ui::TFrm_Sefer> ui;
    const Mode m_mode;
    bool m_shown = false;
};

extern QPointer<TFrm_Sefer> Frm_Sefer;
void openSefer();
void inspectSefer();
