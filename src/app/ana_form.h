#pragma once
// The main window: the program's regional formats, every command, and the exit.

#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class TFrm_Ana_Form;
}
class QToolButton;

class TFrm_Ana_Form : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrm_Ana_Form(QWidget *parent = nullptr);
    ~TFrm_Ana_Form() override;

    void FormShow();
    void cxButton1Click();
    void HakkindaClick();
    void ProgramdanCikisClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *dropDownButton(const char *name, const QString &caption, const QIcon &icon,
                                const QList<QAction *> &entries);

    std::unique_ptr<Ui::TFrm_Ana_Form> ui;
    bool m_shown = false;
};

// Made by a successful login; the program runs while it exists.
extern QPointer<TFrm_Ana_Form> Frm_Ana_Form;
