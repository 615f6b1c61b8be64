#pragma once

#include <QLoggingCategory>

namespace corvantis {
// Document sync's log; its lines start "Corvantis sync: ".
Q_DECLARE_LOGGING_CATEGORY(lcSync)
} // namespace corvantis
