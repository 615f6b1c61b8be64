#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Bringing a calling agent's application forward. The name comes from a call record, which
// any program can write, so it is only ever matched against the applications installed here
// and never run as a command.
namespace corvantis::platform::DesktopApps {

// The folders holding "applications/", in the order the desktop looks: $XDG_DATA_HOME (else
// ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share and /usr/share).
QStringList dataFolders();

// The installed application entry named `app` (its Name, or its desktop id or the id's last
// part, compared without case); the first folder wins. Hidden entries and entries that are
// no application never match.
std::optional<QString> entryFor(const QString& app, const QStringList& folders);

// Starts the entry through the desktop's own launcher ("gio launch", else "gtk-launch"),
// without a shell. `launch` replaces starting the program (tests).
using Launch = std::function<bool(const QString& program, const QStringList& arguments)>;
bool bringForward(const QString& app, const QStringList& folders = dataFolders(), const Launch& launch = {});

} // namespace corvantis::platform::DesktopApps
