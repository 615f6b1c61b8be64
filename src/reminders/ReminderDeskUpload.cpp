/*
 * Sends the planned reminders to the service when a sync cycle ends, one request at a time. A call
 * that comes during a request waits as a closure, and the end of one run starts the next. A run
 * needs agreed revisions and a token; given documents, it plans anew from them before it picks the
 * reminders to send. Only an accepted list is remembered, and an equal list under equal revisions
 * is not sent twice.
 */
#include "reminders/ReminderDesk.h"

#include "records/ReminderSet.h"
#include "records/WorkHours.h"

#include <QLoggingCategory>

namespace corvantis {
namespace {

Q_LOGGING_CATEGORY(lcReminderUpload, "corvantis.reminders.upload")

// What an upload is compared by: ids and fire times in order. Titles, bodies and kinds are
// not: a digest whose text changed is the same reminder at the same time.
QStringList uploadItems(const QList<PlannedReminder>& reminders)
{
    QStringList items;
    items.reserve(reminders.size());
    // Times count in whole seconds: id "a" at 2025-03-01T09:30:00Z gives "a@1740821400", so a
    // shift within one second is no change.
    for (const PlannedReminder& r : reminders)
        items.append(r.id + u'@' + QString::number(r.fireAt.toSecsSinceEpoch()));
    return items;
}

} // namespace

void ReminderDesk::syncAgreed(std::optional<ReminderRevisions> agreed, const QDateTime& now,
                              std::optional<ReminderDocuments> documents, std::function<void()> finished)
{
    // One upload at a time, in the order the cycles ended, so an older list never lands last.
    if (m_uploading) {
        QPointer<ReminderDesk> alive(this);
        m_waitingUploads.append([alive, agreed, now, documents, finished] {
            if (alive)
                alive->runUpload(agreed, now, documents, finished);
        });
        return;
    }
    runUpload(agreed, now, documents, std::move(finished));
}

void ReminderDesk::runUpload(std::optional<ReminderRevisions> agreed, const QDateTime& now,
                             std::optional<ReminderDocuments> documents, std::function<void()> finished)
{
    QPointer<ReminderDesk> alive(this);
    // Each way out of a run calls this, or the queue would stall. The flag drops before finished()
    // runs, so a sync started in there can upload at once.
    const auto end = [alive, finished] {
        if (alive)
            alive->m_uploading = false;
        if (finished)
            finished();
        // finished() may have deleted the desk or begun another upload, so both are checked again;
        // a new upload takes the queue on when it ends.
        if (alive && !alive->m_uploading && !alive->m_waitingUploads.isEmpty())
            alive->m_waitingUploads.takeFirst()();
    };
    if (!agreed) {
        end();
        return;
    }
    const std::optional<QString> bearer = token();
    if (!bearer) {
        end();
        return;
    }
    if (documents) {
        const WorkHours::Reading hours = WorkHours::learn(documents->done, documents->memory, now);
        setPlanned(ReminderSet::upcoming(documents->todo, documents->memory, hours, now.addSecs(-planBackSecs),
                                         planHorizonSecs));
    }
    QList<PlannedReminder> chosen;
    const qint64 cutoff = now.toMSecsSinceEpoch() - uploadCutoffSecs * 1000;
    for (const PlannedReminder& r : m_planned) {
        if (r.fireAt.toMSecsSinceEpoch() > cutoff)
            chosen.append(r);
    }
    const QStringList items = uploadItems(chosen);
    // A conflict or failure leaves m_lastUpload as it was, so the same list goes out again on the
    // next call.
    if (m_lastUpload && m_lastUpload->items == items && m_lastUpload->revisions == *agreed) {
        end();
        return;
    }
    // Raised only when a request really goes out; the early exits above never hold up a later
    // call.
    m_uploading = true;
    const ReminderRevisions revisions = *agreed;
    m_parts.api->upload(chosen, revisions.todos, revisions.memory, *bearer,
                        [alive, items, revisions, end](ReminderUpload result) {
                            if (alive && result == ReminderUpload::accepted)
                                alive->m_lastUpload = LastUpload{items, revisions};
                            if (result != ReminderUpload::accepted)
                                qCInfo(lcReminderUpload) << "reminder list not taken:"
                                                         << (result == ReminderUpload::conflict ? "409" : "failed")
                                                         << "— sent again after the next agreed cycle";
                            end();
                        });
}

} // namespace corvantis
