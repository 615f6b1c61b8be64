#include "store/DoneLogReading.h"

#include "store/TodoReading.h"
#include "util/Text.h"

namespace corvantis {
namespace {

bool opensSection(const QString& line)
{
    return Text::trimmedView(line).startsWith(u"## ");
}

QList<qsizetype> sectionStarts(const QStringList& lines)
{
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (opensSection(lines[i]))
            starts.append(i);
    }
    return starts;
}

} // namespace

bool DoneLogReading::read(const QStringList& lines)
{
    if (m_valid && lines.constData() == m_lines.constData() && lines.size() == m_lines.size())
        return false;
    const QList<qsizetype> starts = sectionStarts(lines);
    if (!m_valid) {
        m_days = DoneLogParser::parse(Text::joinLines(lines));
        m_starts = starts;
        m_lines = lines;
        m_valid = true;
        return true;
    }
    const qsizetype n0 = m_lines.size();
    const qsizetype n1 = lines.size();
    const auto [head, tail] = commonEnds(m_lines, lines);
    if (head == n0 && n0 == n1) {
        m_lines = lines;
        return false;
    }
    const qsizetype shift = n1 - n0;
    // Kept from the head: the sections that end where a later "## " line of the unchanged head
    // begins. Kept from the tail: those whose "## " line lies in the unchanged tail. The
    // sections between are read again.
    qsizetype keptHead = 0;
    while (keptHead + 1 < m_starts.size() && m_starts[keptHead + 1] < head)
        ++keptHead;
    qsizetype keptTail = m_starts.size();
    while (keptTail > keptHead && m_starts[keptTail - 1] >= n0 - tail)
        --keptTail;
    // From the first "## " line not kept (the lines above the first one belong to no section),
    // to the first of the tail.
    const qsizetype from = keptHead == 0 ? 0 : m_starts[keptHead];
    const qsizetype to = keptTail < m_starts.size() ? m_starts[keptTail] + shift : n1;
    const QList<DoneDay> fresh = DoneLogParser::parse(Text::joinLines(lines.mid(from, to - from)));

    QList<DoneDay> days;
    days.reserve(keptHead + fresh.size() + m_days.size() - keptTail);
    for (qsizetype i = 0; i < keptHead; ++i)
        days.append(m_days[i]);
    days.append(fresh);
    for (qsizetype i = keptTail; i < m_days.size(); ++i)
        days.append(m_days[i]);
    m_days = std::move(days);
    m_starts = starts;
    m_lines = lines;
    return true;
}

} // namespace corvantis
