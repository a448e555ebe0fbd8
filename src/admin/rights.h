#pragma once
// The administrator flag (KULLANICI.YONETICI): once an installation has an administrator, only
// administrators may open the company and user windows, and the last one can be neither
// unticked nor deleted. An installation without any (one made before the flag counted) stays
// open to every user until someone is made one. Read in the company database's transaction,
// so that what the user window has posted counts.

#include <QVariant>

class QWidget;

namespace rights {

// "True" in any case and with blanks around.
bool isAdministratorFlag(const QVariant &yonetici);

// Whether the logged-in user may open the company and user windows; if not, says so.
bool checkAdministrator(QWidget *parent);

// Whether user `id` is an administrator, as stored, and no other user is.
bool isLastAdministrator(qint64 id);

// The plain messages of the rules.
QString administratorsOnlyText();
QString lastAdministratorFlagText();
QString lastAdministratorDeleteText();

} // namespace rights
