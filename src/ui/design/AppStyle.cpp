/*
 * Converts three look settings (style, scenery, appearance) between their enums and their text,
 * and picks the value in force. The parsers loop over the cases and compare against toText, so
 * each spelling is written for reading and writing in one place. For style and scenery a launch
 * argument wins over the stored text or the clock. Appearance takes no launch argument here, and
 * applyAppearance pushes it into the shared ColorScheme.
 */
#include "ui/design/AppStyle.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"

namespace corvantis {

QString toText(AppStyle style)
{
    switch (style) {
    case AppStyle::horizon: return QStringLiteral("horizon");
    case AppStyle::window: return QStringLiteral("window");
    case AppStyle::soft: return QStringLiteral("soft");
    }
    // Reached only by a value outside the enum, such as a bad cast.
    return QStringLiteral("horizon");
}

std::optional<AppStyle> appStyleFromText(const QString& text)
{
    // A new style must join this list as well as toText, or its text would parse to nothing.
    for (AppStyle s : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        if (toText(s) == text)
            return s;
    }
    return std::nullopt;
}

std::optional<AppStyle> appStyleLaunchOverride()
{
    const auto value = DebugLaunch::value(QStringLiteral("-cv-style"));
    if (!value)
        return std::nullopt;
    return appStyleFromText(value->toLower());
}

AppStyle resolveAppStyle(const QString& stored)
{
    if (const auto forced = appStyleLaunchOverride())
        return *forced;
    // An override that names no style ends up here too, so a mistyped one leaves the stored choice
    // in force.
    return appStyleFromText(stored).value_or(AppStyle::horizon);
}

QString toText(Scenery scenery)
{
    switch (scenery) {
    case Scenery::morning: return QStringLiteral("morning");
    case Scenery::noon: return QStringLiteral("noon");
    case Scenery::dusk: return QStringLiteral("dusk");
    case Scenery::night: return QStringLiteral("night");
    }
    return QStringLiteral("morning");
}

std::optional<Scenery> sceneryFromText(const QString& text)
{
    for (Scenery s : {Scenery::morning, Scenery::noon, Scenery::dusk, Scenery::night}) {
        if (toText(s) == text)
            return s;
    }
    return std::nullopt;
}

std::optional<Scenery> sceneryLaunchOverride()
{
    const auto value = DebugLaunch::value(QStringLiteral("-cv-scenery"));
    if (!value)
        return std::nullopt;
    return sceneryFromText(value->toLower());
}

Scenery sceneryAt(const QDateTime& moment, bool dark, const QTimeZone& zone)
{
    // Comes before the dark check, so a forced noon shows under dark as well.
    if (const auto forced = sceneryLaunchOverride())
        return *forced;
    if (dark)
        return Scenery::night;
    // Minutes are dropped: 10:59 is hour 10 and still morning, 11:00 is noon.
    const int hour = moment.toTimeZone(zone).time().hour();
    if (hour >= 5 && hour <= 10)
        return Scenery::morning;
    if (hour >= 11 && hour <= 16)
        return Scenery::noon;
    // Takes hours 17 to 23 and 0 to 4. Under light, 02:00 is dusk, as night comes only from dark
    // or the override.
    return Scenery::dusk;
}

QString toText(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system: return QStringLiteral("system");
    case Appearance::light: return QStringLiteral("light");
    case Appearance::dark: return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

Appearance appearanceFromStorage(const QString& text)
{
    for (Appearance a : {Appearance::system, Appearance::light, Appearance::dark}) {
        if (toText(a) == text)
            return a;
    }
    return Appearance::system;
}

void applyAppearance(const std::optional<QString>& storage)
{
    const QString text = storage.value_or(
        Defaults::shared().string(QString::fromLatin1(Defaults::Key::appearance),
                                  QStringLiteral("system")));
    switch (appearanceFromStorage(text)) {
    // Clears an earlier forced light or dark, which would otherwise stay in place.
    case Appearance::system: ColorScheme::shared().setForced(std::nullopt); break;
    case Appearance::light: ColorScheme::shared().setForced(false); break;
    case Appearance::dark: ColorScheme::shared().setForced(true); break;
    }
}

} // namespace corvantis
