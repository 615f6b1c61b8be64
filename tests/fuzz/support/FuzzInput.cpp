/*
 * Reads one fuzz input through a single position that only moves forward, so the order of a
 * target's reads decides which bytes steer what; failed checks print their escaped detail here and
 * abort.
 */
#include "support/FuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace corvantis::fuzz {

quint8 FuzzInput::byte()
{
    if (atEnd())
        return 0;
    return quint8(m_bytes[m_pos++]);
}

QByteArray FuzzInput::field()
{
    if (atEnd())
        return {};
    qsizetype end = m_bytes.indexOf('\0', m_pos);
    if (end < 0)
        end = m_bytes.size();
    QByteArray out(m_bytes.constData() + m_pos, end - m_pos);
    // Steps over the NUL: "ab\0c" gives "ab" and leaves the position at 3. With no NUL it lands
    // one past the size, which atEnd() still counts as the end.
    m_pos = end + 1;
    return out;
}

QByteArray FuzzInput::rest()
{
    if (atEnd())
        return {};
    QByteArray out(m_bytes.constData() + m_pos, m_bytes.size() - m_pos);
    m_pos = m_bytes.size();
    return out;
}

void fail(const char* condition, const char* file, int line, const QString& detail)
{
    std::fprintf(stderr, "\n%s:%d: broken promise: %s\n", file, line, condition);
    if (!detail.isEmpty())
        std::fprintf(stderr, "%s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

QString shown(const QString& text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029 || c.isSurrogate())
            out += QStringLiteral("\\u{%1}").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString shown(const QStringList& lines)
{
    QStringList parts;
    for (const QString& l : lines)
        parts.append(shown(l));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace corvantis::fuzz
