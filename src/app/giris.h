#pragma once
// The login window: picks the company, checks the user, opens the company's data database
// and makes the main window.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TFrm_Giris;
}

class TFrm_Giris : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Giris(QWidget *parent = nullptr);
    ~TFrm_Giris() override;

    void FormShow();
    void cxButton1Click();
    void cxButton2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Label23Click();
    void Label25Click();
    void storeEntries();

    std::unique_ptr<Ui::TFrm_Giris> ui;
    bool m_shown = false;
};

namespace app {
// The database folder read when the login window was shown; kept for the rest of the run.
QString databaseFolder();
} // namespace app
