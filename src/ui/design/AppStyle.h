#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

class QWidget;

namespace corvantis {

// How surfaces, grounds and the landscape are arranged; picked by the user.
enum class AppStyle { horizon, window, soft };
QString toText(AppStyle style);
// Exact, case-sensitive.
std::optional<AppStyle> appStyleFromText(const QString& text);
// "-cv-style", lower-cased; none when absent, last, or no style.
std::optional<AppStyle> appStyleLaunchOverride();
// The launch override, else the stored text, else horizon.
AppStyle resolveAppStyle(const QString& stored);

// The landscape of the moment.
enum class Scenery { morning, noon, dusk, night };
QString toText(Scenery scenery);
std::optional<Scenery> sceneryFromText(const QString& text);
std::optional<Scenery> sceneryLaunchOverride();
// The launch override, else night when dark, else by the hour in `zone`.
Scenery sceneryAt(const QDateTime& moment, bool dark,
                  const QTimeZone& zone = QTimeZone::systemTimeZone());

// The app-wide appearance setting, stored under "appearance".
enum class Appearance { system, light, dark };
QString toText(Appearance appearance);
// The case whose text equals `text` exactly; system otherwise.
Appearance appearanceFromStorage(const QString& text);
// Forces light or dark on the whole app, or follows the desktop for system. Without a value
// the stored "appearance" is read.
void applyAppearance(const std::optional<QString>& storage = std::nullopt);

} // namespace corvantis
