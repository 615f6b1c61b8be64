#pragma once

#include "coworkers/CollabService.h"
#include "platform/DesktopNotifier.h"
#include "ports/CoworkersPort.h"

#include <memory>

namespace corvantis {

class CollabTaskHandoff;

// The co-worker hand-off service behind the app's port: it polls the service for hand-offs,
// reads agents' hand-off requests, and gives the task cards their "hand off" choice.
class CollabServicePort final : public CoworkersPort {
    Q_OBJECT
public:
    explicit CollabServicePort(QObject* parent = nullptr);
    // A service set up otherwise (another service address, the agents' files elsewhere); one
    // without a notifier announces through the desktop's.
    explicit CollabServicePort(CollabSetup setup, QObject* parent = nullptr);
    ~CollabServicePort() override;

    void configure(AccountsPort& accounts, ScheduleStore& store) override;
    void kick() override;
    int unreadCount() const override;

    CollabService& service() { return *m_service; }
    // What a task card hands a task to a co-worker through.
    CollabTaskHandoff& cardHandoff() { return *m_handoff; }

private:
    std::unique_ptr<platform::DesktopNotifier> m_notifier;
    std::unique_ptr<CollabService> m_service;
    std::unique_ptr<CollabTaskHandoff> m_handoff;
    bool m_configured = false;
};

} // namespace corvantis
