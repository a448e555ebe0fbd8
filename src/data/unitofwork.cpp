/*
 * Ends a window's work in a fixed order: rows still in edit are posted or cancelled first, then
 * the transaction is committed or rolled back, and last the open datasets are read again, so that
 * they show what the database holds.
 */
#include "unitofwork.h"

#include <utility>

#include "dataset.h"
#include "fb.h"

RereadFailed::RereadFailed(const QString &reason)
    : fb::Error(QStringLiteral("Değişiklikler kaydedildi; ancak kayıtlar yeniden okunamadı: %1").arg(reason))
{
}

UnitOfWork::UnitOfWork(fb::Transaction *transaction, QList<Dataset *> datasets)
    : m_transaction(transaction), m_datasets(std::move(datasets))
{
}

bool UnitOfWork::isPending() const
{
    // A deletion leaves no row in edit, but is work all the same.
    if (m_transaction->hasWork())
        return true;
    // Text typed into a row but not posted is unknown to the transaction, so the datasets are
    // asked as well.
    for (const Dataset *ds : m_datasets)
        if (ds->isEditing())
            return true;
    return false;
}

void UnitOfWork::post()
{
    for (Dataset *ds : m_datasets)
        if (ds->isEditing())
            ds->post();
}

void UnitOfWork::save(Reread how)
{
    post();
    m_transaction->commit();
    // The commit stands from here on; an exception from post() or commit() above leaves as it is,
    // without becoming RereadFailed.
    try {
        reread(how);
    } catch (const std::exception &e) {
        throw RereadFailed(fb::messageOf(e));
    }
}

void UnitOfWork::cancel(Reread how)
{
    for (Dataset *ds : m_datasets)
        if (ds->isEditing())
            ds->cancel();
    m_transaction->rollback();
    reread(how);
}

void UnitOfWork::reread(Reread how)
{
    for (Dataset *ds : m_datasets) {
        if (!ds->isOpen())
            continue;
        switch (how) {
        case Reread::Full:
            ds->fullReread();
            break;
        case Reread::Reopen:
            // With no current row, only the close and open run.
            if (ds->hasCurrent())
                ds->refreshCurrent();
            ds->close();
            ds->open();
            break;
        case Reread::None:
            break;
        }
    }
}
