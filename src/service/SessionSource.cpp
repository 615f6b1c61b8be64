/*
 * Both ways to change the session end in setSession(), which stores the new value before it
 * signals and skips equal ones.
 */
#include "service/SessionSource.h"

namespace corvantis {

void FixedSessionSource::reportDeadSession(const QString& token)
{
    if (m_session && m_session->token == token)
        setSession(std::nullopt);
}

void FixedSessionSource::setSession(std::optional<ServiceSession> session)
{
    if (session == m_session)
        return;
    m_session = std::move(session);
    emit sessionChanged();
}

} // namespace corvantis
