#pragma once
// A window's unit of work: the transaction its writes go to and the datasets it writes. Rows
// are posted at once and stay uncommitted in the transaction, which starts with the first
// write; the work ends either way as the windows' buttons name it, and the transaction with it:
//
//   UnitOfWork work(Frm_DataModule->Tr_Edit, {Frm_DataModule->Tbl_Sefer});
//   work.save();    // "Kaydet": post what is pending, commit, full re-read
//   work.cancel();  // "İptal", "Vazgeç": drop what is pending, roll back, full re-read
//   work.save(UnitOfWork::Reread::Reopen);  // re-read as a list that starts from its first row
//   if (work.isPending()) ...               // a row is being edited or inserted ("Kapat" asks)
//
// Datasets that are read again without being written (a list behind the window) are re-read by
// the window itself after save() or cancel(). An error stops the step where it happens and
// leaves everything posted before it pending.

#include <QList>

#include "fb.h"

class Dataset;

// The work was committed, but reading it back failed (a link lost right after the commit): the
// user is told that it is stored, and nothing may treat the save as failed.
class RereadFailed : public fb::Error
{
public:
    explicit RereadFailed(const QString &reason);
};

class UnitOfWork
{
public:
    // How the datasets are read again once the work has ended; only open ones are.
    enum class Reread {
        Full,   // the select runs again and the row that was current is found again by ID
        Reopen, // the current row is refreshed, then the dataset is closed and opened again
        None,
    };

    UnitOfWork(fb::Transaction *transaction, QList<Dataset *> datasets);

    fb::Transaction *transaction() const { return m_transaction; }
    const QList<Dataset *> &datasets() const { return m_datasets; }

    // A row of the work is being edited or inserted, or something written is not committed.
    bool isPending() const;
    // Sends every row being edited or inserted, uncommitted.
    void post();
    // Throws RereadFailed when only the re-read after the commit failed.
    void save(Reread how = Reread::Full);
    void cancel(Reread how = Reread::Full);
    void reread(Reread how);

private:
    fb::Transaction *m_transaction;
    QList<Dataset *> m_datasets;
};
