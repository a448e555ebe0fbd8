#pragma once
// The about box: the product, its version and the maker's particulars.

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class TFRMHAKKINDA;
}

class TFRMHAKKINDA : public QDialog
{
    Q_OBJECT
public:
    explicit TFRMHAKKINDA(QWidget *parent = nullptr);
    ~TFRMHAKKINDA() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TFRMHAKKINDA> ui;
};

extern QPointer<TFRMHAKKINDA> FRMHAKKINDA;
