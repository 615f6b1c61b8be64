/*
 * Maps the sidebar tabs to their stored words and visible labels, and the words back to tabs.
 */
#include "store/SidebarTab.h"

namespace corvantis {

QList<SidebarTab> allSidebarTabs()
{
    return {SidebarTab::today, SidebarTab::tandemo, SidebarTab::ideas, SidebarTab::flightLog};
}

QString rawValue(SidebarTab tab)
{
    switch (tab) {
    case SidebarTab::today: return QStringLiteral("today");
    case SidebarTab::tandemo: return QStringLiteral("tandemo");
    case SidebarTab::ideas: return QStringLiteral("ideas");
    case SidebarTab::flightLog: return QStringLiteral("flightLog");
    }
    return {};
}

// Searches through rawValue, so reading stays the exact inverse of writing. The match is
// case-sensitive, an unknown word gives nothing, and a new tab must also be listed in
// allSidebarTabs to be found.
std::optional<SidebarTab> sidebarTabFromRaw(const QString& raw)
{
    for (SidebarTab tab : allSidebarTabs())
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

QString title(SidebarTab tab)
{
    switch (tab) {
    case SidebarTab::today: return QStringLiteral("TODAY");
    case SidebarTab::tandemo: return QStringLiteral("COWORKER");
    case SidebarTab::ideas: return QStringLiteral("IDEAS");
    case SidebarTab::flightLog: return QStringLiteral("LOG");
    }
    return {};
}

} // namespace corvantis
