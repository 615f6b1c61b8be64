#include "app/AppScreens.h"

#include "ui/day/DayPanel.h"
#include "ui/shell/ShellContext.h"

namespace corvantis {

void registerDayPanel()
{
    // The day panel's cards and close-out sheet go into the Today screen; its deck is the tray
    // panel's content.
    DayPanel::registerWithToday();
    ShellScreens::setPanel([](const ShellContext& c, QWidget* parent) -> QWidget* {
        return DayPanel::makePanel(c.store, c.openMainWindow, parent);
    });
}

} // namespace corvantis
