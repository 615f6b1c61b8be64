#pragma once

#include <QLoggingCategory>

namespace corvantis {

// Everything the updater records: failed installs (always), refused archives with the entry
// that was refused, and what was left behind.
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

} // namespace corvantis
