#pragma once

#include <QLoggingCategory>

namespace corvantis {

// What the account service and the GitHub connection note for whoever looks into a fault:
// failed calls with their HTTP status, keyring trouble, dropped callbacks. Never a token. The
// person sees the service's own one-line texts instead.
Q_DECLARE_LOGGING_CATEGORY(lcAccounts)

} // namespace corvantis
