#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace corvantis {

// The main window's tabs, in sidebar order. Screens ask for one through the store's `route`;
// the main window shows it and clears the request.
enum class SidebarTab { today, tandemo, ideas, flightLog };

QList<SidebarTab> allSidebarTabs();
// The word stored and passed around ("today", "tandemo", "ideas", "flightLog").
QString rawValue(SidebarTab tab);
std::optional<SidebarTab> sidebarTabFromRaw(const QString& raw);
// The label the sidebar shows ("TODAY", "COWORKER", "IDEAS", "LOG").
QString title(SidebarTab tab);

} // namespace corvantis
