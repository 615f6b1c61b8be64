#pragma once

#include "ledger/Blockify.h"
#include "util/Text.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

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

// The title of a task or done-entry line: after the six-character checkbox, up to the first
// "|", trimmed. Tokens never take part, so editing them keeps a block's key.
inline QString titleOf(QStringView line)
{
    QStringView t = trimmedLine(line).mid(6);
    const qsizetype bar = t.indexOf(u'|');
    if (bar >= 0)
        t = t.left(bar);
    return Text::trimmed(t);
}

// Note lines under a head line: not empty, indented by two spaces or a tab, not a head line.
inline bool isNoteLine(QStringView line, bool (*isHead)(QStringView))
{
    return Blockify::isNoteLine(line, isHead);
}

// The first line that is not blank, trimmed: how a whole version is named to the person.
inline QString firstNonBlankLine(QStringView text)
{
    for (const QString& line : Text::splitLines(text))
        if (!Text::isAllBlank(line))
            return Text::trimmed(line);
    return {};
}

} // namespace corvantis::MergeText
