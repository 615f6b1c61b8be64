#include "ports/AccountsPort.h"

#include <QLoggingCategory>

namespace corvantis {

Q_LOGGING_CATEGORY(lcAccountLinks, "corvantis.accounts")

void SignedOutAccounts::openSignInLink(const QUrl&)
{
    // The link carries a token; only its arrival is worth a line.
    qCInfo(lcAccountLinks) << "Corvantis: a sign-in link arrived, but signing in isn't available in this build";
}

} // namespace corvantis
