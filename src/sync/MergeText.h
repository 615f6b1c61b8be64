#pragma once

#include "ledger/Blockify.h"
#include "util/Text.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string_view>

// Small text rules the document merges share.
namespace corvantis::MergeText {

inline bool hasRepeats(const QStringList& ids)
{
    QSet<QString> seen;
    seen.reserve(ids.size());
    for (const QString& id : ids) {
        if (seen.contains(id))
            return true;
        seen.insert(id);
    }
    return false;
}

// A line as a reader sees it: without the CR of a CR LF break, trimmed of blanks.
inline QStringView trimmedLine(QStringView line)
{
    return Text::trimmedView(Blockify::logical(line));
}

// Blockify::doneKind, read without the generic prefix compares: the done-log merge and its
// verification ask it of every line of four whole logs.
inline BlockKind doneKind(QStringView line)
{
    if (!line.isEmpty() && line.back() == u'\r')
        line.chop(1);
    const QStringView t = Text::trimmedView(line);
    auto opens = [&t](std::u16string_view prefix) {
        if (t.size() < qsizetype(prefix.size()))
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (t[qsizetype(i)].unicode() != prefix[i])
                return false;
        return true;
    };
    if (t.isEmpty())
        return BlockKind::text;
    switch (t.front().unicode()) {
    case u'#': return opens(u"## ") ? BlockKind::doneDay : BlockKind::text;
    case u'-': return opens(u"- [x] ") ? BlockKind::doneEntry : BlockKind::text;
    case u'>': return opens(u"> ") ? BlockKind::marker : BlockKind::text;
    default: return BlockKind::text;
    }
}

// The title of a task or done-entry line: after the six-character checkbox, up to the first
// "|", trimmed. Tokens never take part, so editing them keeps a block's key.
inline QStringView titleView(QStringView line)
{
    QStringView t = trimmedLine(line).mid(6);
    const qsizetype bar = t.indexOf(u'|');
    if (bar >= 0)
        t = t.left(bar);
    return Text::trimmedView(t);
}
inline QString titleOf(QStringView line)
{
    return titleView(line).toString();
}

// Cut keys: a stem, "##" and how many earlier blocks of the document had the same stem. A
// cut makes one key per block, so the keys are built in place without temporary strings.
class KeyCounter {
public:
    explicit KeyCounter(qsizetype blocks) { m_seen.reserve(blocks); }

    // A key with room for "##" and a one-digit occurrence number; append exactly `stemSize`
    // characters of stem, then finish(). A cut makes a key for every block of a whole document,
    // so the keys are made at their size.
    static QString start(qsizetype stemSize)
    {
        QString key;
        key.reserve(stemSize + 3);
        return key;
    }
    // Appends "##" and the occurrence number. The counter keeps a view of the first key of each
    // stem, whose characters stay where they are: that key's number is 0 and fits the room it
    // was given. A later key of the stem may grow for a longer number.
    void finish(QString& key)
    {
        if (key.capacity() < key.size() + 3)
            key.reserve(key.size() + 3);
        int n = 0;
        if (const auto seen = m_seen.find(QStringView(key)); seen != m_seen.end())
            n = seen.value()++;
        else
            m_seen.insert(QStringView(key), 1);
        key.append(QLatin1String("##"));
        if (n < 10)
            key.append(QChar(u'0' + n));
        else
            key.append(QString::number(n));
    }

private:
    QHash<QStringView, int> m_seen;
};

// The first line that is not blank, trimmed: how a whole version is named to the person.
inline QString firstNonBlankLine(QStringView text)
{
    for (const QString& line : Text::splitLines(text))
        if (!Text::isAllBlank(line))
            return Text::trimmed(line);
    return {};
}

// Whether two blocks' comparison texts hold the same lines, each read one line at a time by
// `next(QStringView&)` (false once there are none left).
template <typename Lines>
bool sameLines(Lines a, Lines b)
{
    QStringView la, lb;
    for (;;) {
        const bool more = a.next(la);
        if (more != b.next(lb))
            return false;
        if (!more)
            return true;
        if (la != lb)
            return false;
    }
}

} // namespace corvantis::MergeText
