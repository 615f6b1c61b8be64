/*
 * Turns stored call records and answers into the English sentences an agent reads. A new or joined
 * call goes through started, a later look goes through status, and status hands over to answered
 * as soon as an answer exists. Both started and status take the phoneMissing verdict from their
 * caller, so the history is scanned once per reply. Nothing here writes to the calls folder. The
 * text of started also carries a ready-to-run wait command, built from the running executable's
 * quoted path.
 */
#include "mcp/CallText.h"

#include "mcp/ServerValues.h"
#include "agentrecords/CallLine.h"
#include "agentrecords/CallRules.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace corvantis::mcp::CallText {
namespace {

QString clockOf(const QDateTime& t)
{
    return CallRules::clock(t, QTimeZone::systemTimeZone());
}

// Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2. A negative span, possible
// when the clock steps back, gives 0.
qint64 roundedSeconds(const QDateTime& from, const QDateTime& to)
{
    const qint64 s = std::llround(static_cast<double>(from.msecsTo(to)) / 1000.0);
    return s < 1 ? 0 : s;
}

QString place(CallSurface on)
{
    switch (on) {
    case CallSurface::mac: return QStringLiteral("on the computer");
    case CallSurface::phone: return QStringLiteral("on the phone");
    case CallSurface::agent: return QStringLiteral("by the agent");
    }
    return QString();
}

// Known notes get a full sentence part. One not listed here is still shown, with its underscores
// as spaces, so "quota_hit" would read "quota hit".
QString noteReason(const QString& note)
{
    if (note == u"no_devices")
        return QStringLiteral("no phone is signed in to Corvantis");
    if (note == u"push_not_configured")
        return QStringLiteral("the server can't send notifications right now");
    if (note == u"rate_limited")
        return QStringLiteral("too many calls reached the phone this hour");
    if (note == u"signed_out")
        return QStringLiteral("this computer isn't signed in");
    if (note == u"unreachable")
        return QStringLiteral("the server couldn't be reached");
    QString out = note;
    return out.replace(u'_', u' ');
}

} // namespace

// The call's own record decides first. If it says nothing about the phone, the history is read
// from its last entry backwards and the first record with a verdict wins. With no verdict anywhere
// a phone is assumed to exist.
bool phoneMissing(const std::optional<CallRecord>& record, const QList<CallEntry>& history)
{
    auto decide = [](const CallRecord& r) -> std::optional<bool> {
        // Neither a ring nor a note means this record says nothing. Past this test a record that
        // was not phoned must have a note, which makes the dereference below valid.
        if (!r.phoned && !r.phoneNote)
            return std::nullopt;
        return !r.phoned && (*r.phoneNote == u"no_devices" || *r.phoneNote == u"signed_out");
    };
    if (record)
        if (auto d = decide(*record))
            return *d;
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        if (auto d = decide(it->record))
            return *d;
    return false;
}

// An urgent call is described as ringing the phone at once unless no phone is set up. Other calls
// name the moment two minutes after creation when the phone joins in.
QString started(const CallRecord& record, bool attached, bool missing)
{
    const bool phoneToo = record.phoned.has_value() || (record.urgent && !missing);
    QString text = QStringLiteral("Call ") + record.id + QStringLiteral(" is ") + (attached ? QStringLiteral("already ") : QString())
        + QStringLiteral("ringing on the computer") + (phoneToo ? QStringLiteral(" and the phone") : QString()) + u'.';
    if (!phoneToo) {
        if (missing)
            text += QStringLiteral(" No phone is set up, so it rings the computer only.");
        else
            text += QStringLiteral(" The phone gets it at ") + clockOf(record.created.addSecs(120))
                + QStringLiteral(" if nobody answers, sooner if the computer goes idle.");
    }
    // The path is quoted because the agent pastes this line into a shell, and an install folder
    // may contain spaces.
    text += QStringLiteral("\nWait for the answer by running this in the background (it prints done, detected, cant, "
                           "timeout or cancelled):\n")
        + shellQuoted(runningBinaryPath()) + QStringLiteral(" call wait ") + record.id + QStringLiteral("\nOr check get_call.");
    return text;
}

// The waited time runs from creation to the answer, so it doesn't depend on when the agent asks.
QString answered(const CallRecord& record, const CallAnswer& answer)
{
    const QString waited = CallLine::waited(roundedSeconds(record.created, answer.at));
    QString phrase;
    switch (answer.outcome) {
    case CallOutcome::done: phrase = QStringLiteral("answered ") + place(answer.on) + QStringLiteral(" after ") + waited; break;
    case CallOutcome::detected: phrase = QStringLiteral("your check saw it done after ") + waited; break;
    case CallOutcome::cant:
        phrase = QStringLiteral("they said can't now ") + place(answer.on) + QStringLiteral(" after ") + waited;
        break;
    // A timeout reports the whole span the call was allowed, from creation to expiry, not the
    // moment somebody noticed it.
    case CallOutcome::timeout:
        phrase = QStringLiteral("nobody answered in ") + CallLine::waited(roundedSeconds(record.created, record.expires));
        break;
    case CallOutcome::cancelled: phrase = QStringLiteral("withdrawn after ") + waited; break;
    }
    return QStringLiteral("Call ") + record.id + QStringLiteral(": ") + word(answer.outcome) + QStringLiteral(", ") + phrase + u'.';
}

// The order of the tests matters: an answer outranks everything, then a call that was not picked
// up, then what is known about the phone, and last the forecast of when it will ring.
QString status(const CallRecord& record, const std::optional<CallAnswer>& answer, const QDateTime& now, bool missing)
{
    if (answer)
        return answered(record, *answer);
    // Whole elapsed seconds, cut and not rounded: 19,999 ms is 19, so the test for an unclaimed
    // call below doesn't fire before a full 20 seconds.
    qint64 waitedSecs = record.created.msecsTo(now) / 1000;
    if (waitedSecs < 1)
        waitedSecs = 0;
    const QString waited = CallLine::waited(waitedSecs);
    if (!record.claimed && waitedSecs >= 20) {
        return QStringLiteral("Call ") + record.id + QStringLiteral(" is waiting (") + waited
            + QStringLiteral("), but Corvantis hasn't picked it up, so nothing is ringing. The wait command opens the app.");
    }
    QString text = QStringLiteral("Call ") + record.id + QStringLiteral(" is ringing (") + waited + QStringLiteral("). ");
    if (record.phoned)
        return text + QStringLiteral("The phone rang at ") + clockOf(*record.phoned) + u'.';
    if (record.phoneNote)
        return text + QStringLiteral("The phone was not reached: ") + noteReason(*record.phoneNote) + u'.';
    if (missing)
        return text + QStringLiteral("No phone is set up, so it rings the computer only.");
    // An urgent call is due on the phone from its creation, others 120 seconds later. A due time
    // already passed is told as "now", as naming a past time would mislead.
    const QDateTime due = record.urgent ? record.created : record.created.addSecs(120);
    if (due <= now)
        return text + QStringLiteral("The phone is due to ring now unless it's answered first.");
    return text + QStringLiteral("The phone rings at ") + clockOf(due) + QStringLiteral(" unless it's answered first.");
}

QString runningBinaryPath()
{
    char buffer[PATH_MAX + 1] = {};
    // readlink adds no terminating zero. Reading at most PATH_MAX bytes into a buffer one larger
    // leaves room to add it.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n > 0) {
        buffer[n] = '\0';
        // realpath allocates its result, which must be freed here. When it fails, for instance
        // because the file was replaced on disk, the raw link text is returned.
        if (char* resolved = ::realpath(buffer, nullptr)) {
            const QString path = QFile::decodeName(resolved);
            std::free(resolved);
            return path;
        }
        return QFile::decodeName(buffer);
    }
    return QFileInfo(values().argv0).absoluteFilePath();
}

// A single quote can't be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
QString shellQuoted(const QString& path)
{
    QString escaped = path;
    escaped.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + escaped + u'\'';
}

} // namespace corvantis::mcp::CallText
