#pragma once
// The company window: lists the installation's companies, changes their particulars and adds
// companies, each with a data database of its own made from the empty template.

#include <QPointer>
#include <QStringList>

#include <memory>

#include "admin/adminform.h"

namespace Ui {
class TFrm_Firma_Tanimlari;
}

class TFrm_Firma_Tanimlari : public AdminForm
{
    Q_OBJECT
public:
    explicit TFrm_Firma_Tanimlari(QWidget *parent = nullptr);
    ~TFrm_Firma_Tanimlari() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void cxButton1Click();
    void cxButton2Click();
    void cxButton5Click();
    void cxButton6Click();

    // The data database of every company added in this unit of work that has none yet.
    bool makeDataDatabases();
    void workEnded(bool saved) override;

    std::unique_ptr<Ui::TFrm_Firma_Tanimlari> ui;
    QString m_folder;
    QList<qint64> m_added;        // companies added since the last commit or rollback
    QStringList m_madeDatabases;  // their data databases, removed again if they are rolled back
    bool m_shownOnce = false;
};

extern QPointer<TFrm_Firma_Tanimlari> Frm_Firma_Tanimlari;
// Opens the window for an administrator (or anyone, while the installation has none).
void openFirma_Tanimlari();
