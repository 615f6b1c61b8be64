/*
 * Carries an unfinished line from one read to the next, so input may be cut at any point;
 * m_pending stays empty while a dropped line is skipped, and finish must come after the last feed.
 */
#include "mcp/RequestLines.h"

namespace corvantis::mcp {

void RequestLines::deliver(QByteArrayView line, const Sink& sink)
{
    if (line.endsWith('\r'))
        line.chop(1);
    sink(line);
}

void RequestLines::feed(QByteArrayView bytes, const Sink& sink)
{
    while (!bytes.isEmpty()) {
        const qsizetype nl = bytes.indexOf('\n');
        if (nl < 0) {
            if (m_skipping)
                return;
            if (m_pending.size() + bytes.size() > m_cap) {
                // Whatever follows, this line is past the cap: it goes now, not at its end.
                m_pending.clear();
                m_skipping = true;
                ++m_dropped;
                return;
            }
            m_pending.append(bytes);
            return;
        }
        const QByteArrayView head = bytes.first(nl);
        bytes = bytes.sliced(nl + 1);
        // This LF ends a line already counted as dropped, so only the state is reset.
        if (m_skipping) {
            m_skipping = false;
        } else if (m_pending.size() + head.size() > m_cap) {
            m_pending.clear();
            ++m_dropped;
        } else if (m_pending.isEmpty()) {
            // A line lying whole within one read is passed on as a view, without a copy.
            deliver(head, sink);
        } else {
            m_pending.append(head);
            deliver(m_pending, sink);
            m_pending.clear();
        }
    }
}

void RequestLines::finish(const Sink& sink)
{
    if (!m_skipping && !m_pending.isEmpty())
        deliver(m_pending, sink);
    m_pending.clear();
    m_skipping = false;
}

} // namespace corvantis::mcp
