/*
 * Lists the linked coworkers and queues a task for one of them, without sending it. Both tools
 * read the peer list afresh on each call, so a newly linked coworker shows up without a restart.
 * Assigning checks the required arguments, settles on one peer, fills a request and hands it to
 * the outbox. The outcome of that last step alone decides whether the reply may say that something
 * is queued.
 */
#include "mcp/ServerValues.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"
#include "agentrecords/AgentOutbox.h"
#include "util/Clock.h"
#include "util/Text.h"

#include <QUuid>
#include <cmath>

namespace corvantis::mcp {

QJsonObject toolListPeers(const QJsonObject&)
{
    const QList<AgentOutbox::PeerCache::Peer> peers = AgentOutbox::PeerCache::read();
    // An empty list gets an explanation instead of a bare heading, so the agent can tell the user
    // how to link someone.
    if (peers.isEmpty()) {
        return textContent(QStringLiteral(
            "No coworkers linked yet. People link by swapping invite codes — the Coworker tab in Corvantis on the computer, or "
            "Setup on the phone. (If someone was just linked, the app writes this list on its next poll, within a minute.)"));
    }
    QStringList lines;
    for (const auto& peer : peers)
        lines.append(QStringLiteral("- ") + peer.name);
    return textContent(QStringLiteral("Coworkers this user can hand a task to:\n") + lines.join(u'\n'));
}

QJsonObject toolAssignTask(const QJsonObject& args)
{
    const QString peerArg = args.value(QLatin1String("peer")).toString();
    if (peerArg.isEmpty())
        return textContent(QStringLiteral("Error: peer is required — call list_peers first"));
    const QString title = args.value(QLatin1String("title")).toString();
    if (title.isEmpty())
        return textContent(QStringLiteral("Error: title is required"));
    const QList<AgentOutbox::PeerCache::Peer> peers = AgentOutbox::PeerCache::read();
    const QString wanted = Text::lower(peerArg);
    // Points into `peers`, so that list must stay alive and unchanged until the final reply has
    // used the name.
    const AgentOutbox::PeerCache::Peer* match = nullptr;
    // The exact pass runs over the whole list before the partial one. With "Team B2" listed ahead
    // of "Team B", asking for "team b" gets "Team B"; a single pass using contains() would stop at
    // "Team B2". Within a pass the first match wins, as `match` is no longer null.
    for (const auto& peer : peers)
        if (!match && Text::lower(peer.name) == wanted)
            match = &peer;
    for (const auto& peer : peers)
        if (!match && Text::lower(peer.name).contains(wanted))
            match = &peer;
    // The linked names go into the reply, so the agent can retry with one of them without another
    // call.
    if (!match) {
        QString reply = QStringLiteral("No coworker named \"") + peerArg + QStringLiteral("\".");
        if (peers.isEmpty()) {
            reply += QStringLiteral(" Nobody is linked yet.");
        } else {
            QStringList names;
            for (const auto& peer : peers)
                names.append(peer.name);
            reply += QStringLiteral(" Linked: ") + names.join(QStringLiteral(", ")) + u'.';
        }
        return textContent(reply);
    }
    AgentOutbox::Request request;
    // A fresh id for each call: repeating the same hand-off makes a separate request.
    request.id = QUuid::createUuid();
    request.peerID = match->id;
    request.peerName = match->name;
    request.title = title;
    // Missing, empty and non-text values all become nullopt, so the request never carries an empty
    // optional text.
    auto optionalText = [&](const char* key) -> std::optional<QString> {
        const QString v = args.value(QLatin1String(key)).toString();
        return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    };
    request.project = optionalText("project");
    request.effort = optionalText("effort");
    request.note = optionalText("note");
    const QJsonValue priority = args.value(QLatin1String("priority"));
    // Whole numbers are pulled into 1 to 3, so 0 becomes 1 and 7 becomes 3. A fraction such as
    // 2.5, or a number given as text, leaves the priority unset without refusing the call.
    // Clamping comes before the cast, so the value is certain to fit the integer.
    if (priority.isDouble() && std::isfinite(priority.toDouble()) && priority.toDouble() == std::trunc(priority.toDouble()))
        request.priority = static_cast<qint64>(std::clamp(priority.toDouble(), 1.0, 3.0));
    request.at = static_cast<double>(Clock::current().now().toMSecsSinceEpoch());
    // The hand-off is only queued for the user to approve; a queue that could not be written
    // must not be reported as waiting for them.
    switch (AgentOutbox::queue(request, {}, values().lockWaitMs)) {
    case SharedFile::Update::done:
        break;
    // Busy is the one outcome marked with isError, which sets it apart from an ordinary text
    // reply. Both failure cases return from the switch, so the "Queued" reply below is reached
    // only after `done`.
    case SharedFile::Update::busy: {
        QJsonObject result = textContent(
            QStringLiteral("Error: the hand-off outbox is busy — another program is writing it; nothing was queued, retry shortly"));
        result.insert(QLatin1String("isError"), true);
        return result;
    }
    case SharedFile::Update::failed:
        return textContent(QStringLiteral("Couldn't write the hand-off request — nothing was queued. Try again."));
    }
    return textContent(QStringLiteral("Queued for ") + match->name + QStringLiteral(": \"") + title
                       + QStringLiteral("\". Nothing has been sent yet — Corvantis is showing it for approval and it goes out "
                                        "when the user confirms. Tell them it is waiting there."));
}

} // namespace corvantis::mcp
