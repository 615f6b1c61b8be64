#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace corvantis::mcp {

// Cuts the bytes read from an agent into request lines. Each read is scanned once, so a long
// line costs time in proportion to its length, and a line that grows past `cap` is dropped as
// it arrives (it could never be a request worth its memory): it is treated as unparsable, no
// reply, and the line after it is read as usual.
class RequestLines {
public:
    // Far beyond any request an agent sends (whole documents are a few hundred kilobytes).
    static constexpr qsizetype defaultCap = 32 * 1024 * 1024;
    using Sink = std::function<void(QByteArrayView line)>;

    explicit RequestLines(qsizetype cap = defaultCap) : m_cap(cap) {}

    // Hands every line completed by `bytes` to `sink`, without its LF or CR LF.
    void feed(QByteArrayView bytes, const Sink& sink);
    // At the end of input: a last line without its line ending still counts as a line.
    void finish(const Sink& sink);

    qsizetype dropped() const { return m_dropped; }

private:
    static void deliver(QByteArrayView line, const Sink& sink);

    qsizetype m_cap;
    QByteArray m_pending;     // the start of the line not yet ended
    bool m_skipping = false;  // inside a line already dropped, until its LF
    qsizetype m_dropped = 0;
};

} // namespace corvantis::mcp
