#pragma once

#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

// Hands a file, a folder or a web address to the program the desktop opens it with, and finds
// out whether one did. Qt's own opener only knows whether xdg-open could be started: where
// xdg-open finds no program for the file, or there is no xdg-open at all, the person's click
// would do nothing they could see.
namespace corvantis::platform::DesktopOpen {

// Asks xdg-open, or gio where there is no xdg-open. `failed` runs later, on this thread, when
// nothing took the address: no such program on this desktop, or it had nothing to open the
// address with. Not when `context` (if given) is gone by then. An opener still busy after a
// while has found its program (some wait for it to close): that counts as opened.
void open(const QUrl& url, const QObject* context, std::function<void()> failed);

// The command asked (the address is appended), or nothing when this desktop has none.
std::optional<QStringList> command();
// Tests: the command asked instead of the desktop's; nothing restores the desktop's, an empty
// list stands for a desktop without any.
void overrideCommandForTesting(const std::optional<QStringList>& command);

} // namespace corvantis::platform::DesktopOpen
