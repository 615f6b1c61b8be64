#pragma once

#include "vault/Idea.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What the Ideas feed shows of the store's ideas: the search, the sections and the counts line.
// Recomputed from the store's list at every change, in one pass each; nothing is kept.
namespace corvantis::IdeasFeed {

// One section of the feed: "pinned", a month ("Mar 2025") or "undated".
struct Group {
    QString id;
    QString label;
    QList<Idea> ideas;
    friend bool operator==(const Group&, const Group&) = default;
};

// Whether an idea carries a creation time; the reader gives an unreadable stamp the 1970
// reference instant, which means "no date".
bool isDated(const Idea& idea);

// The ideas whose title, else body, holds the query (blanks around it ignored, letter case
// ignored), in the store's order; all of them for an empty query.
QList<Idea> filtered(const QList<Idea>& ideas, const QString& query);

// Pinned first, then one group per month in the order its first idea is met, then the
// undated. Nothing is re-sorted: the store's order (pinned, newest first) carries through.
QList<Group> groups(const QList<Idea>& ideas);

// "12 ideas · 3 this month · 2 pinned", over every idea; "this month" by the local calendar.
QString insights(const QList<Idea>& ideas, const QDateTime& now);

// "No ideas match “query”." with the query exactly as typed.
QString noMatch(const QString& query);

// What "Make a task" says, on a card or in the editor, once the task is on the list.
QString taskMade();

} // namespace corvantis::IdeasFeed
