#pragma once
// The design the eight lookup windows share: a one-column grid of one lookup table's values,
// edited in place inside Tr_Tanim, and "Kaydet"/"İptal" that end that unit of work. The window
// is left through them only: Escape does nothing, and a close from elsewhere cancels.

#include <QString>

#include <memory>

#include "widgets/editdialog.h"

class Dataset;
class DataSource;
class CurrentRowLink;
class DatasetModel;
class TFrm_DataModule;

namespace Ui {
class LookupForm;
}

// What one lookup window differs by; one row per window in lookupMembers().
struct LookupMember
{
    const char *className;
    const char *objectName;
    QString caption;
    Dataset *TFrm_DataModule::*dataset;
    DataSource *TFrm_DataModule::*source;
    QString valueColumn;
    QString columnCaption;
    QString inUseSql; // finds trips holding the value given as p1
    QString menuEntry;
};

const QList<LookupMember> &lookupMembers();
// The member whose window class is `className`; nullptr when none.
const LookupMember *lookupMember(const char *className);

class LookupForm : public EditDialog
{
    Q_OBJECT
public:
    ~LookupForm() override;

    const LookupMember &member() const { return m_member; }
    Dataset *dataset() const { return m_dataset; }

protected:
    LookupForm(const char *className, QWidget *parent);

private:
    void FormCreate();
    void cxButton3Click();
    void cxButton4Click();
    void cxButton1Click();
    void cxButton2Click();

    void configureGrid();
    void focusValueCell(bool openEditor);

    std::unique_ptr<Ui::LookupForm> ui;
    const LookupMember &m_member;
    Dataset *m_dataset;
    DatasetModel *m_model = nullptr;
    CurrentRowLink *m_rows = nullptr;
};
