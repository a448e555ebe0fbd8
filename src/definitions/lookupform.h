#pragma once
// The design the lookup windows share: a one-column grid of one lookup table's values,
// edited in place inside Tr_Tanim, and "Kaydet"/"İptal" that end that unit of work. The window
// is left through them only: Escape does nothing, and a close from elsewhere cancels. A window
// differs from the others only by its row of lookupTables().

#include <QString>

#include <memory>

#include "widgets/editors/editdialog.h"

class Dataset;
class CurrentRowLink;
class DatasetModel;
struct LookupTable;

namespace Ui {
class LookupForm;
}

class LookupForm : public EditDialog
{
    Q_OBJECT
public:
    ~LookupForm() override;

    const LookupTable &member() const { return m_member; }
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
    const LookupTable &m_member;
    Dataset *m_dataset;
    DatasetModel *m_model = nullptr;
    CurrentRowLink *m_rows = nullptr;
};
