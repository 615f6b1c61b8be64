/*
 * Keeps one secret as a set of stamped items in the store and works to bring that set down to the
 * newest one. Loads, saves, clears and retries pass through one queue, so each finishes its store
 * calls before the next begins. Removals that fail leave a marker naming the item that may stay,
 * and loading obeys that marker. A timer then puts further removal attempts into the same queue
 * until one succeeds and the marker is dropped.
 */
#include "accounts/KeyringItem.h"

#include "util/SharedFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUuid>
#include <memory>

namespace corvantis {

KeyringItem::KeyringItem(SecretStore* store, QString service, QString label, QString pendingFolder, QObject* parent)
    : QObject(parent), m_store(store), m_service(std::move(service)), m_label(std::move(label)),
      m_pendingFolder(std::move(pendingFolder))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &KeyringItem::retry);
}

// Starts the step at once when the queue is idle; otherwise it waits its turn. A step must call
// `next` exactly once when its work is over, or everything queued behind it stalls.
void KeyringItem::enqueue(Step step)
{
    m_queue.append(std::move(step));
    if (!m_running)
        runNext();
}

void KeyringItem::runNext()
{
    if (m_queue.isEmpty()) {
        m_running = false;
        return;
    }
    m_running = true;
    // Taken off the queue before it runs, so a step that enqueues more work only appends to what
    // is left.
    Step step = m_queue.takeFirst();
    QPointer<KeyringItem> self(this);
    step([self] {
        if (self)
            self->runNext();
    });
}

void KeyringItem::load(std::function<void(const KeyringRead&)> done)
{
    enqueue([this, done = std::move(done)](std::function<void()> next) {
        QPointer<KeyringItem> self(this);
        m_store->list(m_service, [self, done, next](const SecretStatus& status, const QList<SecretItem>& items) {
            if (!self)
                return;
            KeyringRead read;
            if (!status.ok()) {
                // An unavailable keyring is told apart from one that failed, so the caller can
                // treat the two differently.
                read.status = status.code == SecretStatus::Code::unavailable ? KeyringRead::Status::unavailable
                                                                             : KeyringRead::Status::failed;
                read.error = status.error;
            } else {
                // No value means no removal is owed and every item counts. An empty string means
                // nothing may stay, so all items are skipped and the read ends as missing.
                const std::optional<QString> keep = self->pendingKeep();
                const SecretItem* best = nullptr;
                bool stale = false;
                for (const SecretItem& item : items) {
                    // Items a failed removal should have taken are never read back.
                    if (keep && item.key != *keep) {
                        stale = true;
                        continue;
                    }
                    // The highest stamp wins, which matters when a save added its item but the
                    // older ones were not removed. On equal stamps the later one in the list is
                    // taken.
                    if (!best || item.stamp >= best->stamp)
                        best = &item;
                }
                if (best) {
                    read.status = KeyringRead::Status::found;
                    read.data = best->data;
                }
                // With nothing stale left the removal has in effect been done, so the marker can
                // go. Otherwise a retry is started right away instead of waiting for the next
                // delay; it queues behind this load.
                if (keep && !stale)
                    self->setPendingKeep(std::nullopt);
                else if (keep)
                    self->m_retry.start(0);
            }
            done(read);
            next();
        });
    });
}

void KeyringItem::save(const QByteArray& data, std::function<void(const SecretStatus&)> done)
{
    enqueue([this, data, done = std::move(done)](std::function<void()> next) {
        SecretItem item;
        item.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Stamps must rise even if the clock stands still or is set back: with a last stamp of
        // 1000 and a clock reading 990, the new item gets 1001.
        item.stamp = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastStamp + 1);
        m_lastStamp = item.stamp;
        item.data = data;
        QPointer<KeyringItem> self(this);
        m_store->add(m_service, item, m_label, [self, key = item.key, done, next](const SecretStatus& status) {
            if (!self)
                return;
            // The caller hears the result as soon as the item is stored; the removal of older
            // items still follows, and the queue stays held until it ends.
            if (done)
                done(status);
            if (!status.ok()) {
                // The older item stays: a credential is never lost to a failed write.
                next();
                return;
            }
            self->removeAllBut(key, [self, key, next](const SecretStatus& removed) {
                if (self)
                    self->removalFinished(key, removed);
                next();
            });
        });
    });
}

void KeyringItem::clear(std::function<void(const SecretStatus&)> done)
{
    enqueue([this, done = std::move(done)](std::function<void()> next) {
        QPointer<KeyringItem> self(this);
        // Item keys are UUIDs and never empty, so an empty `keep` matches none of them and every
        // item is removed.
        removeAllBut(QString(), [self, done, next](const SecretStatus& status) {
            if (!self)
                return;
            self->removalFinished(QString(), status);
            if (done)
                done(status);
            next();
        });
    });
}

// Lists first and removes by key, so it also catches items left by earlier runs. An empty list or
// one holding only `keep` counts as success.
void KeyringItem::removeAllBut(const QString& keep, std::function<void(const SecretStatus&)> done)
{
    QPointer<KeyringItem> self(this);
    m_store->list(m_service, [self, keep, done](const SecretStatus& listed, const QList<SecretItem>& items) {
        if (!self)
            return;
        if (!listed.ok()) {
            done(listed);
            return;
        }
        QStringList doomed;
        for (const SecretItem& item : items) {
            if (item.key != keep)
                doomed.append(item.key);
        }
        if (doomed.isEmpty()) {
            done(SecretStatus::success());
            return;
        }
        // Every removal is tried even after one fails; the first failure is what we report.
        auto remaining = std::make_shared<int>(static_cast<int>(doomed.size()));
        // Shared by all the callbacks, which may arrive in any order; the one that brings the
        // counter to zero reports. The status starts out as ok and is overwritten only by the
        // first failure.
        auto firstFailure = std::make_shared<SecretStatus>();
        for (const QString& key : doomed) {
            self->m_store->remove(self->m_service, key, [remaining, firstFailure, done](const SecretStatus& s) {
                if (!s.ok() && firstFailure->ok())
                    *firstFailure = s;
                if (--*remaining == 0)
                    done(*firstFailure);
            });
        }
    });
}

void KeyringItem::removalFinished(const QString& keep, const SecretStatus& status)
{
    if (status.ok()) {
        // Read before the marker is dropped on the next line, so removalDone is emitted only when
        // a failure had been reported or recorded, not after every ordinary save.
        const bool wasPending = pendingKeep().has_value() || m_failureReported;
        setPendingKeep(std::nullopt);
        m_retry.stop();
        m_retryCount = 0;
        m_failureReported = false;
        if (wasPending)
            emit removalDone();
        return;
    }
    setPendingKeep(keep);
    m_failureReported = true;
    emit removalFailed(status.error);
    scheduleRetry();
}

void KeyringItem::scheduleRetry()
{
    if (m_retryDelays.isEmpty())
        return;
    // The index stops at the last entry: with delays of 5000, 30000, 120000 and 600000 ms, the
    // fourth failure and every one after it wait 600000. An empty list turns timed retries off.
    const int delay = m_retryDelays.at(std::min<qsizetype>(m_retryCount, m_retryDelays.size() - 1));
    ++m_retryCount;
    m_retry.start(delay);
}

void KeyringItem::retry()
{
    // Goes through the queue, so a retry cannot remove items while a save is between adding its
    // item and tidying up.
    enqueue([this](std::function<void()> next) {
        const std::optional<QString> keep = pendingKeep();
        if (!keep) {
            // Settled meanwhile (by a save, a clear, or another process's retry).
            m_retryCount = 0;
            if (std::exchange(m_failureReported, false))
                emit removalDone();
            next();
            return;
        }
        QPointer<KeyringItem> self(this);
        removeAllBut(*keep, [self, keep, next](const SecretStatus& status) {
            if (!self)
                return;
            // A save or clear that ran meanwhile may have settled the marker already.
            if (self->pendingKeep() == keep) {
                if (status.ok()) {
                    self->removalFinished(*keep, status);
                } else {
                    // Reported once when it failed; retries go on quietly.
                    self->scheduleRetry();
                }
            }
            next();
        });
    });
}

bool KeyringItem::removalPending() const
{
    return pendingKeep().has_value();
}

QString KeyringItem::markerPath() const
{
    return QDir(m_pendingFolder).filePath(m_service + QStringLiteral(".pending-removal"));
}

std::optional<QString> KeyringItem::pendingKeep() const
{
    if (m_pendingFolder.isEmpty())
        return m_pendingInMemory;
    // Read from disk on each call instead of cached, so a marker written or removed by another
    // process is noticed.
    const SharedFile::ReadResult r = SharedFile::read(markerPath());
    if (r.missing())
        return std::nullopt;
    // An unreadable marker still means a removal is owed; keeping nothing is the safe side.
    return r.ok() ? QString::fromUtf8(r.bytes).trimmed() : QString();
}

void KeyringItem::setPendingKeep(const std::optional<QString>& keep)
{
    if (m_pendingFolder.isEmpty()) {
        m_pendingInMemory = keep;
        return;
    }
    // No value deletes the marker, while an empty string is written as an empty file; the two must
    // stay distinct, since the second means that every item has to go.
    if (!keep) {
        QFile::remove(markerPath());
        return;
    }
    SharedFile::ensureFolder(m_pendingFolder);
    SharedFile::replace(markerPath(), keep->toUtf8());
}

} // namespace corvantis
