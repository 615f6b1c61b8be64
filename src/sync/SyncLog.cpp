/*
 * Defines the logging category for document sync, which logging rules address as "corvantis.sync".
 */
#include "sync/SyncLog.h"

namespace corvantis {
Q_LOGGING_CATEGORY(lcSync, "corvantis.sync")
} // namespace corvantis
