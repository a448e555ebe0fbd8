/*
 * Decides who counts as an administrator by counting rows of the kullanici table. The public
 * checks combine one or two such counts, all read in the company database's transaction, and the
 * refusal texts stand beside them for the windows that show them.
 */
#include "admin/rights.h"

#include "data/datamodules.h"
#include "data/session.h"
#include "widgets/base/messages.h"

namespace rights {

namespace {

// The SQL twin of isAdministratorFlag(): both ignore case and outer blanks, so the two must change
// together. A null flag is not counted.
const QString isAdministrator = QStringLiteral("upper(trim(yonetici)) = 'TRUE'");

// The condition is pasted into the query as it stands; one that names :ID needs `id` passed as
// well.
int count(const QString &where, const std::optional<qint64> &id = std::nullopt)
{
    // Users deleted or changed in the user window and not saved yet count as they stand there.
    fb::Transaction *t = Frm_DataModule_Firma->IBTransaction->forReading();
    fb::Statement s(Frm_DataModule_Firma->IBDatabase,
                    QStringLiteral("select count(*) from kullanici where ") + where);
    if (id)
        s.setParameter(QStringLiteral("ID"), *id);
    s.openCursor(t);
    const int n = s.fetch() ? s.value(0).toInt() : 0;
    s.closeCursor();
    return n;
}

} // namespace

bool isAdministratorFlag(const QVariant &yonetici)
{
    return yonetici.toString().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QString administratorsOnlyText()
{
    return QStringLiteral("Bu bölümü yalnızca yönetici yetkisi olan kullanıcılar açabilir.");
}

QString lastAdministratorFlagText()
{
    return QStringLiteral("Son yöneticinin yönetici yetkisi kaldırılamaz.");
}

QString lastAdministratorDeleteText()
{
    return QStringLiteral("Son yönetici silinemez.");
}

bool checkAdministrator(QWidget *parent)
{
    if (count(isAdministrator) == 0)
        return true;
    // The right is looked up by the user's key at each call, not remembered from the login, so a
    // flag changed since then counts.
    const std::optional<session::User> user = session::user();
    if (user && count(QStringLiteral("id = :ID and ") + isAdministrator, user->id) > 0)
        return true;
    messages::plain(parent, administratorsOnlyText());
    return false;
}

bool isLastAdministrator(qint64 id)
{
    // With administrators 3 and 7, asking for 3 gives counts 1 and 1: false. With 3 alone it gives
    // 1 and 0: true. For an ordinary user the first count is 0 and the second is not run.
    return count(QStringLiteral("id = :ID and ") + isAdministrator, id) > 0
           && count(QStringLiteral("id <> :ID and ") + isAdministrator, id) == 0;
}

} // namespace rights
