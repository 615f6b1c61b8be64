/*
 * Defines the logging category that the header declares.
 */
#include "update/UpdateLog.h"

namespace corvantis {

// Logging filter rules match this string.
Q_LOGGING_CATEGORY(lcUpdate, "corvantis.update")

} // namespace corvantis
