#pragma once

#include "records/Calibration.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace corvantis::Calibration {

// "1.2": the one way a multiplier is written, one decimal with a point in every locale,
// rounded from the exact binary value as printf's "%.1f" rounds it (1.25 gives 1.2).
QString multiplierDigits(double multiplier);
// "1.2×": the digits, then the multiplication sign.
QString formatMultiplier(double multiplier);
// A name's first character upper-cased, the rest as written.
QString capitalized(const QString& name);
// Keys in ascending order of their Unicode scalar values.
QStringList sortedKeys(QStringList keys);

// The lines that tell an agent how the planner scales estimates (so it writes efforts raw).
QStringList summary(const Reading& reading, const QMap<QString, double>& pins);

} // namespace corvantis::Calibration
