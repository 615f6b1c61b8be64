#pragma once

#include <QString>
#include <QStringView>

// The header comment line that opens every entry of ideas.md:
// "<!-- id: <id> created: <yyyy-MM-dd'T'HH:mm>[ pinned: true] -->".
namespace corvantis::IdeaHeader {

// The escape mark put after "<!--" in body lines that would otherwise read as a header.
QString zwsp();

// A line (already trimmed by the caller) that opens an entry.
bool isStrict(QStringView line);
// A line (already trimmed) that looks like a header someone damaged; readers keep it and what
// follows verbatim rather than guessing.
bool isNearMiss(QStringView line);

// Escapes every header-like line of a body (lines joined by "\n") so it cannot split an entry.
QString escapeBody(QStringView body);
// Removes every escape mark after "<!--" of one body line.
QString unescapeLine(QStringView line);

// A short stable key of 8 lower-case hex digits. These ids get written into ideas.md, so the
// hash must never change: it is 64-bit FNV-1a cut to its low 32 bits.
QString derivedID(QStringView title, QStringView body, qint64 salt);

} // namespace corvantis::IdeaHeader

namespace corvantis::IdeaTitle {

// A title for an idea given only a body: its first non-empty line that is not a code fence,
// at most 60 user-perceived characters (then "…"), or "Untitled".
QString derive(QStringView body);

} // namespace corvantis::IdeaTitle
