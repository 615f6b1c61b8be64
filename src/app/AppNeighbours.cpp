#include "app/AppNeighbours.h"

#include "ui/design/Sound.h"

namespace corvantis {

AppNeighbours::AppNeighbours(platform::Notifier* notifier) : m_notifier(notifier)
{
}

AppNeighbours::~AppNeighbours() = default;

void AppNeighbours::agentsCompleted(const QStringList& titles)
{
    if (titles.isEmpty())
        return;
    if (!m_notifier) {
        // The session bus is reached only when there is something to say.
        m_desktop = std::make_unique<platform::DesktopNotifier>();
        m_notifier = m_desktop.get();
    }
    Sound::shared().playScan();
    platform::agentsCompleted(*m_notifier, titles);
}

} // namespace corvantis
