/*
 * Setters compare, store and only then signal, so a slot that reads the route back sees the new
 * value; open builds on them to move category, section and visibility in one call.
 */
#include "ui/settings/SettingsRoute.h"

#include "ui/kit/DebugLaunch.h"

namespace corvantis {

SettingsRoute::SettingsRoute(QObject* parent) : QObject(parent) {}

SettingsRoute* SettingsRoute::fromLaunchArguments(QObject* parent)
{
    auto* route = new SettingsRoute(parent);
    if (const auto raw = DebugLaunch::initialSettingsCategory()) {
        if (const auto category = SettingsCategories::fromRawValue(*raw)) {
            // Written directly, without signals: nothing is connected to a route this new, so
            // SettingsPresenter checks isPresented when it is built.
            route->m_category = *category;
            route->m_presented = true;
        }
    }
    return route;
}

void SettingsRoute::setCategory(SettingsCategory category)
{
    if (m_category == category)
        return;
    m_category = category;
    emit categoryChanged(category);
}

void SettingsRoute::setPresented(bool presented)
{
    if (m_presented == presented)
        return;
    m_presented = presented;
    emit presentedChanged(presented);
}

void SettingsRoute::open(SettingsCategory category, const std::optional<QString>& section)
{
    if (section && !section->trimmed().isEmpty())
        m_section = section->trimmed().toLower();
    setCategory(category);
    // Read before setPresented: a window just going up takes the section in its first show event,
    // so only one already up needs the signal.
    const bool wasUp = m_presented;
    setPresented(true);
    if (wasUp && m_section)
        emit sectionRequested();
}

std::optional<QString> SettingsRoute::takeRequestedSection()
{
    return std::exchange(m_section, std::nullopt);
}

} // namespace corvantis
