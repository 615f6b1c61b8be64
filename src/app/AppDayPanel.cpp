#include "app/AppScreens.h"

#include "ui/day/DayPanel.h"
#include "ui/shell/ShellContext.h"
#include "ui/task/TaskServices.h"

namespace corvantis {

void registerDayPanel(std::function<TaskServices()> taskServices)
{
    // The day panel's cards and close-out sheet go into the Today screen; its deck is the tray
    // panel's content, whose task cards get the same services as Today's.
    DayPanel::registerWithToday();
    ShellScreens::setPanel([taskServices = std::move(taskServices)](const ShellContext& c, QWidget* parent) -> QWidget* {
        return DayPanel::makePanel(c.store, c.openMainWindow, taskServices(), parent);
    });
}

} // namespace corvantis
