/*
 * Adapts an UpdateChecker to the UpdatesPort interface by forwarding calls to the checker it owns
 * and passing two of its signals on. Two queries do more than forward: status() folds the
 * checker's phases into fewer kinds, and availableVersion() holds a version back unless the gate
 * allows it. Nothing is cached here, so the answers come from the checker's present state.
 */
#include "app/UpdateCheckerPort.h"

#include "update/UpdateChecker.h"

namespace corvantis {

UpdateCheckerPort::UpdateCheckerPort(QObject* parent)
    : UpdateCheckerPort(std::make_unique<UpdateChecker>(), parent)
{
}

UpdateCheckerPort::UpdateCheckerPort(std::unique_ptr<UpdateChecker> checker, QObject* parent)
    : UpdatesPort(parent), m_checker(std::move(checker))
{
    connect(m_checker.get(), &UpdateChecker::checkFinished, this, &UpdatesPort::checkFinished);
    connect(m_checker.get(), &UpdateChecker::changed, this, &UpdatesPort::changed);
}

// Defaulted here because the header only forward-declares UpdateChecker, and unique_ptr needs the
// complete type to delete it.
UpdateCheckerPort::~UpdateCheckerPort() = default;

void UpdateCheckerPort::check(bool clearingFailure)
{
    m_checker->check(clearingFailure);
}

void UpdateCheckerPort::startChecking()
{
    m_checker->startChecking();
}

void UpdateCheckerPort::stopChecking()
{
    m_checker->stopChecking();
}

UpdateProgress UpdateCheckerPort::status() const
{
    const UpdateStatus& s = m_checker->status();
    switch (s.phase) {
    case UpdateStatus::Phase::idle:
        break;
    case UpdateStatus::Phase::downloading:
        return {UpdateProgress::Kind::downloading, s.progress, {}};
    case UpdateStatus::Phase::installing:
    // Restarting is reported as installing; neither passes on progress or message.
    case UpdateStatus::Phase::restarting:
        return {UpdateProgress::Kind::installing, 0, {}};
    case UpdateStatus::Phase::installed:
        return {UpdateProgress::Kind::installed, 0, s.message};
    case UpdateStatus::Phase::failed:
        return {UpdateProgress::Kind::failed, 0, s.message};
    }
    // Idle breaks out of the switch to reach this default value.
    return {};
}

std::optional<QString> UpdateCheckerPort::availableVersion() const
{
    // Offered only where this copy may replace itself with it; otherwise the hint says where.
    if (m_checker->gate().kind != UpdateGate::Kind::available || !m_checker->manifest())
        return std::nullopt;
    // The check above has ruled out a null manifest.
    return m_checker->manifest()->version.text();
}

QString UpdateCheckerPort::currentVersion() const
{
    return m_checker->currentVersion();
}

void UpdateCheckerPort::installUpdate()
{
    m_checker->installUpdate();
}

QString UpdateCheckerPort::elsewhereHint() const
{
    return m_checker->elsewhereHint();
}

} // namespace corvantis
