/*
 * Hands the address to Qt's desktop services and returns their answer.
 */
#include "accounts/Browser.h"

#include <QDesktopServices>

namespace corvantis {

bool DesktopBrowser::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace corvantis
