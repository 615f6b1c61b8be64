/*
 * Defines the logging category the accounts code writes its notes to.
 */
#include "accounts/AccountLog.h"

namespace corvantis {

Q_LOGGING_CATEGORY(lcAccounts, "corvantis.accounts")

} // namespace corvantis
