/*
 * Holds which settings category is open and whether the sheet is up, and converts categories to
 * and from text. fromLaunchArguments() builds the starting state, open() changes both values, and
 * the setters emit only on a real change. rawValue() is the one source of the names: the reverse
 * lookup and the titles both derive from it.
 */
#include "app/services/SettingsRoute.h"

#include "ui/kit/DebugLaunch.h"

namespace corvantis {

QList<SettingsCategory> allSettingsCategories()
{
    // settingsCategoryFromRaw() searches this list, so a category left out here cannot be found by
    // name.
    return {SettingsCategory::scheduler, SettingsCategory::application, SettingsCategory::vault,
            SettingsCategory::agents, SettingsCategory::account};
}

QString rawValue(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::scheduler:
        return QStringLiteral("scheduler");
    case SettingsCategory::application:
        return QStringLiteral("application");
    case SettingsCategory::vault:
        return QStringLiteral("vault");
    case SettingsCategory::agents:
        return QStringLiteral("agents");
    case SettingsCategory::account:
        break;
    }
    return QStringLiteral("account");
}

std::optional<SettingsCategory> settingsCategoryFromRaw(const QString& raw)
{
    for (SettingsCategory c : allSettingsCategories()) {
        if (rawValue(c) == raw)
            return c;
    }
    return std::nullopt;
}

QString title(SettingsCategory category)
{
    QString raw = rawValue(category);
    // Works on a copy, "vault" to "Vault", and needs a raw value that is not empty.
    raw[0] = raw[0].toUpper();
    return raw;
}

SettingsRoute::SettingsRoute(SettingsCategory category, bool presented, QObject* parent)
    : QObject(parent), m_category(category), m_presented(presented)
{
}

SettingsRoute* SettingsRoute::fromLaunchArguments(QObject* parent)
{
    const auto raw = DebugLaunch::initialSettingsCategory();
    // An unknown name counts as none: scheduler, with the sheet down.
    const auto category = raw ? settingsCategoryFromRaw(*raw) : std::nullopt;
    return new SettingsRoute(category.value_or(SettingsCategory::scheduler), category.has_value(), parent);
}

void SettingsRoute::setCategory(SettingsCategory category)
{
    if (m_category == category)
        return;
    m_category = category;
    emit categoryChanged();
}

void SettingsRoute::setPresented(bool presented)
{
    if (m_presented == presented)
        return;
    m_presented = presented;
    emit presentedChanged();
}

void SettingsRoute::open(SettingsCategory category)
{
    // Category first, so a listener to presentedChanged finds it already selected.
    setCategory(category);
    setPresented(true);
}

} // namespace corvantis
