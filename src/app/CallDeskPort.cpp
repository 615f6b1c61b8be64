/*
 * Forwards the desk port's two steps to one owned call desk: configure() gives it the store to log
 * into and the session source, start() sets it going.
 */
#include "app/CallDeskPort.h"

#include "ports/AccountsPort.h"
#include "ui/calls/CallsSetup.h"

#include <QCoreApplication>

namespace corvantis {

// Reads the launch arguments, so the application object must already exist.
CallDeskPort::CallDeskPort(QSettings* memory, QObject* parent)
    : CallDeskPort(CallsSetup::makeDesk({QCoreApplication::arguments(), memory, {}, {}}), parent)
{
}

CallDeskPort::CallDeskPort(std::unique_ptr<CallDesk> desk, QObject* parent) : DeskPort(parent), m_desk(std::move(desk))
{
}

CallDeskPort::~CallDeskPort() = default;

void CallDeskPort::configure(ScheduleStore& store, AccountsPort& accounts)
{
    m_desk->setLogger(CallDesk::logInto(&store));
    m_desk->setSession(&accounts.sessions());
}

void CallDeskPort::start()
{
    // The desk keeps its own once-guard.
    m_desk->start();
}

} // namespace corvantis
