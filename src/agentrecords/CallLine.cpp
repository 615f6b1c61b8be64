/*
 * Turns a finished call into one line of text and reads such a line back. A line is the prefix, a
 * five-character time, the title and then "name: value" fields separated by " | ". Writing cleans
 * the free text so that it cannot contain that separator, which is what lets parsing split on it
 * blindly. The trip is not exact: white space and bars in the title change, blanks in the agent
 * become hyphens, and long waits lose their seconds.
 */
#include "agentrecords/CallLine.h"

#include "agentrecords/CallRules.h"
#include "util/Text.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace corvantis::CallLine {
namespace {

// "|" never survives into a field, and any white space (line breaks included) collapses to
// one blank, so the text stays one field on one line.
QString words(const QString& text)
{
    QString s = text;
    s.replace(u'|', u'/');
    QStringList pieces;
    QString current;
    for (QChar c : s) {
        if (c.isSpace()) {
            // Taking the piece also empties it for the next one, and the test for an empty piece
            // makes runs of blanks and leading blanks vanish.
            if (!current.isEmpty())
                pieces.append(std::exchange(current, QString()));
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces.join(u' ');
}

// Reads one signed number with its unit: "2h" gives 7200 and "-5m" gives -300. A lone unit such as
// "s", or a sign without digits, gives nothing.
std::optional<qint64> piece(QStringView p)
{
    if (p.size() < 2)
        return std::nullopt;
    qint64 unit = 0;
    switch (p.back().unicode()) {
    case u'h': unit = 3600; break;
    case u'm': unit = 60; break;
    case u's': unit = 1; break;
    default: return std::nullopt;
    }
    QStringView number = p.chopped(1);
    bool negative = false;
    if (number.front() == u'+' || number.front() == u'-') {
        negative = number.front() == u'-';
        number = number.mid(1);
    }
    if (number.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : number) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Digits are subtracted for a negative number instead of negating at the end, because the
        // lowest qint64 has no positive counterpart.
        if (__builtin_mul_overflow(value, qint64(10), &value)
            || __builtin_add_overflow(value, qint64(negative ? -digit : digit), &value))
            return std::nullopt;
    }
    qint64 product = 0;
    if (__builtin_mul_overflow(value, unit, &product))
        return std::nullopt;
    return product;
}

} // namespace

CallLogEntry entry(const CallRecord& record, const CallAnswer& answer, const QTimeZone& zone)
{
    CallLogEntry e;
    e.time = CallRules::clock(record.created, zone);
    e.title = record.title;
    e.agent = record.agent;
    e.kind = record.kind;
    switch (answer.outcome) {
    // Only these outcomes come from somebody answering; for the others the surface in the answer
    // is left out of the line.
    case CallOutcome::done:
    case CallOutcome::detected:
    case CallOutcome::cant:
        e.answered = answer.on;
        break;
    case CallOutcome::timeout:
    case CallOutcome::cancelled:
        break;
    }
    const double secs = std::round(double(record.created.msecsTo(answer.at)) / 1000.0);
    // Half a second rounds up to 1. An answer stamped before the call's creation gives a negative
    // time, which becomes 0.
    e.waitedSeconds = secs < 1 ? 0 : qint64(secs);
    e.outcome = answer.outcome;
    return e;
}

QString format(const CallLogEntry& e)
{
    QString agent = words(e.agent);
    // The words are already joined by single blanks, so "my agent" becomes "my-agent".
    agent.replace(u' ', u'-');
    if (agent.isEmpty())
        agent = QStringLiteral("agent");
    QString line = prefix.toString() + e.time + u' ' + words(e.title);
    line += QStringLiteral(" | by: ") + agent;
    line += QStringLiteral(" | kind: ") + word(e.kind);
    if (e.answered)
        line += QStringLiteral(" | answered: ") + word(*e.answered);
    // This tests whether a time is present, not its value, so a wait of zero is still written as
    // "0s".
    if (e.waitedSeconds)
        line += QStringLiteral(" | waited: ") + waited(*e.waitedSeconds);
    line += QStringLiteral(" | outcome: ") + word(e.outcome);
    return line;
}

std::optional<CallLogEntry> parse(QStringView line)
{
    static const QRegularExpression timePattern(QStringLiteral("^\\d{2}:\\d{2}$"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QStringView trimmed = Text::trimmedView(line);
    if (!trimmed.startsWith(prefix))
        return std::nullopt;
    const QStringView rest = trimmed.mid(prefix.size());
    // Five characters of time and the blank after them must be there before rest[5] is read.
    if (rest.size() < 6)
        return std::nullopt;
    const QStringView time = rest.left(5);
    if (!timePattern.match(time.toString()).hasMatch() || rest[5] != u' ')
        return std::nullopt;
    const QList<QStringView> pieces = rest.mid(6).split(u" | ");
    // An empty title leaves the separator right after the time, so the first piece is empty and
    // the line is refused.
    if (pieces.front().isEmpty())
        return std::nullopt;

    QHash<QString, QString> fields;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // The first ": " splits name from value, so a value may contain another. Pieces without
        // one are skipped, and a repeated name keeps its last value.
        const qsizetype colon = pieces[i].indexOf(u": ");
        if (colon < 0)
            continue;
        fields.insert(pieces[i].left(colon).toString(), pieces[i].mid(colon + 2).toString());
    }
    const auto by = fields.constFind(QStringLiteral("by"));
    const auto kind = callKindFromWord(fields.value(QStringLiteral("kind")));
    const auto outcome = callOutcomeFromWord(fields.value(QStringLiteral("outcome")));
    // These three fields are required. An unknown "answered" word or an unreadable "waited" text
    // merely leaves its field absent.
    if (by == fields.constEnd() || !kind || !outcome)
        return std::nullopt;

    CallLogEntry e;
    e.time = time.toString();
    e.title = pieces.front().toString();
    e.agent = *by;
    e.kind = *kind;
    e.answered = callSurfaceFromWord(fields.value(QStringLiteral("answered")));
    if (const auto w = fields.constFind(QStringLiteral("waited")); w != fields.constEnd())
        e.waitedSeconds = seconds(*w);
    e.outcome = *outcome;
    return e;
}

QString waited(qint64 s)
{
    if (s <= 59)
        return QString::number(s) + u's';
    if (s < 3600) {
        QString t = QString::number(s / 60) + u'm';
        if (s % 60)
            t += u' ' + QString::number(s % 60) + u's';
        return t;
    }
    QString t = QString::number(s / 3600) + u'h';
    // From an hour on, seconds are dropped: 3659 gives "1h", 3660 gives "1h 1m", and 7325 gives
    // "2h 2m", which reads back as 7320.
    if (s % 3600 > 59)
        t += u' ' + QString::number((s % 3600) / 60) + u'm';
    return t;
}

std::optional<qint64> seconds(QStringView text)
{
    qint64 total = 0;
    // The order and repetition of units do not matter, as the pieces are summed: "1m 1s" gives 61.
    // A text without pieces gives 0, not nothing.
    for (QStringView p : text.split(u' ', Qt::SkipEmptyParts)) {
        const auto v = piece(p);
        if (!v || __builtin_add_overflow(total, *v, &total))
            return std::nullopt;
    }
    return total;
}

} // namespace corvantis::CallLine
