#pragma once

#include "platform/DesktopNotifier.h"
#include "store/StoreNeighbours.h"

#include <memory>

namespace corvantis {

// The store's neighbours as the app has them: an agent's completed tasks are announced with
// the scan cue and one desktop notification per task. The agent hookup and the reminders go
// to the calls and reminders desks once those are wired; until then the store's defaults
// keep them.
class AppNeighbours : public StoreNeighbours {
public:
    // `notifier` empty: the desktop's notification service, reached on first use.
    explicit AppNeighbours(platform::Notifier* notifier = nullptr);
    ~AppNeighbours() override;

    void agentsCompleted(const QStringList& titles) override;

private:
    platform::Notifier* m_notifier;
    std::unique_ptr<platform::DesktopNotifier> m_desktop;
};

} // namespace corvantis
