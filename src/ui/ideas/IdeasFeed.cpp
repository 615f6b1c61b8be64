/*
 * Turns the store's flat list of ideas into what the feed displays, through free functions that
 * hold no state and take the present moment from the caller. A search narrows the list with
 * filtered first, and groups then splits what is left, so a month without a match gets no section.
 * Months are reckoned in local time throughout.
 */
#include "ui/ideas/IdeasFeed.h"

#include "util/Text.h"

#include <QHash>
#include <QLocale>

namespace corvantis::IdeasFeed {

namespace {

// Month names are English three-letter abbreviations whatever the person's locale.
QString monthKey(const QDateTime& created)
{
    // The local date decides the month: 23:30 UTC on 31 March 2025 gives "Apr 2025" two hours east
    // of it.
    return QLocale::c().toString(created.toLocalTime().date(), QStringLiteral("MMM yyyy"));
}

} // namespace

bool isDated(const Idea& idea)
{
    // A stamp before 1970 counts as undated too, since its seconds are negative.
    return idea.createdAt.isValid() && idea.createdAt.toSecsSinceEpoch() > 0;
}

QList<Idea> filtered(const QList<Idea>& ideas, const QString& query)
{
    const QString needle = Text::lower(Text::trimmed(query));
    if (needle.isEmpty())
        return ideas;
    QList<Idea> out;
    for (const Idea& idea : ideas) {
        if (Text::lower(idea.title).contains(needle) || Text::lower(idea.body).contains(needle))
            out.append(idea);
    }
    return out;
}

QList<Group> groups(const QList<Idea>& ideas)
{
    Group pinned{QStringLiteral("pinned"), QStringLiteral("Pinned"), {}};
    Group undated{QStringLiteral("undated"), QStringLiteral("Undated"), {}};
    QList<Group> months;
    // Holds each month's position in months; positions stay right because months is only appended
    // to.
    QHash<QString, qsizetype> monthAt;
    for (const Idea& idea : ideas) {
        // The pin is tested first, so a pinned idea is listed under Pinned alone and not in its
        // month as well.
        if (idea.pinned) {
            pinned.ideas.append(idea);
        } else if (!isDated(idea)) {
            undated.ideas.append(idea);
        } else {
            const QString key = monthKey(idea.createdAt);
            auto found = monthAt.constFind(key);
            if (found == monthAt.constEnd()) {
                found = monthAt.insert(key, months.size());
                months.append(Group{key, key, {}});
            }
            months[*found].ideas.append(idea);
        }
    }
    QList<Group> out;
    if (!pinned.ideas.isEmpty())
        out.append(pinned);
    out += months;
    if (!undated.ideas.isEmpty())
        out.append(undated);
    return out;
}

QString insights(const QList<Idea>& ideas, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    qsizetype thisMonth = 0;
    qsizetype pinned = 0;
    for (const Idea& idea : ideas) {
        if (isDated(idea)) {
            const QDate made = idea.createdAt.toLocalTime().date();
            if (made.year() == today.year() && made.month() == today.month())
                ++thisMonth;
        }
        if (idea.pinned)
            ++pinned;
    }
    const qsizetype n = ideas.size();
    // Zero counts are left out: a single pinned idea from last month reads "1 idea · 1 pinned".
    QStringList parts{QString::number(n) + (n == 1 ? QStringLiteral(" idea") : QStringLiteral(" ideas"))};
    if (thisMonth > 0)
        parts << QString::number(thisMonth) + QStringLiteral(" this month");
    if (pinned > 0)
        parts << QString::number(pinned) + QStringLiteral(" pinned");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString noMatch(const QString& query)
{
    return QStringLiteral("No ideas match \u201C") + query + QStringLiteral("\u201D.");
}

QString taskMade()
{
    return QStringLiteral("Task made \u2014 it's on your list, and the idea stays here.");
}

} // namespace corvantis::IdeasFeed
