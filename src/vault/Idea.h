#pragma once

#include <QDateTime>
#include <QString>

namespace corvantis {

// One entry of ideas.md.
struct Idea {
    QString id;
    QString title;
    QString body; // unescaped body lines joined by "\n", trimmed at both ends
    QDateTime createdAt;
    bool pinned = false;
    // The header's `created` value when it did not read as a stamp. It is written back as it
    // stood: replacing a mistyped date with 1970 would lose the one record of when it was made.
    QString unreadCreated;

    // The first non-empty body line, untrimmed; empty when the body has none.
    QString preview() const;

    friend bool operator==(const Idea&, const Idea&) = default;
};

} // namespace corvantis
