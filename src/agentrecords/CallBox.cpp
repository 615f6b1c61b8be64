/*
 * Stores each call as two files in one folder, a record that may be rewritten and an answer that
 * is created once. An id becomes a path only through recordPath and answerPath, whose empty result
 * for an unusable id makes reads find nothing and writes refuse. Resolving writes a hidden
 * temporary file, then publishes it under the answer's name in one step that fails if the name is
 * taken. Listing joins records with their answers, and both the ringing list and pruning are
 * worked out from that listing. Reads take no lock, so pruning lists the folder again once it
 * holds it.
 */
#include "agentrecords/CallBox.h"

#include "util/SharedFile.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QUuid>
#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace corvantis {
namespace {

Q_LOGGING_CATEGORY(lcCalls, "corvantis.calls")

QMutex posterMutex;
// Callers hold posterMutex for as long as they use the returned reference.
std::function<void()>& poster()
{
    static std::function<void()> p;
    return p;
}

std::optional<QByteArray> readBytes(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const auto r = SharedFile::read(path);
    if (!r.ok())
        return std::nullopt;
    return r.bytes;
}

bool writeTemporary(const QString& path, const QByteArray& bytes)
{
    const QByteArray p = QFile::encodeName(path);
    // O_EXCL refuses a name that already exists, so the bytes never land in another writer's file;
    // mode 0600 keeps the file to its owner.
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    // A write may take only part of the bytes, so the loop moves on by what was accepted. An
    // interrupted call is repeated; any other result that is not positive ends the loop as a
    // failure.
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            data += n;
            left -= n;
        }
    }
    // Flushed before it is linked: an answer is final, so it must never appear half-written
    // after a crash, which would leave the call unanswerable for good.
    ok = ok && ::fsync(fd) == 0;
    // The close comes first in the expression so that it runs even after a failed write, and its
    // own failure counts too.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace

namespace detail {

// Both ways let the kernel test and create the name in one step. A separate existence check would
// leave a gap in which a second answer could overwrite the first.
PublishResult publishNoReplace(const QString& from, const QString& to, bool forceRename)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (!forceRename) {
        if (::link(f.constData(), t.constData()) == 0)
            return PublishResult::published;
        if (errno == EEXIST)
            return PublishResult::exists;
        // Only errors that can mean links are not possible here lead on to the rename. Others,
        // such as a full disk or a missing folder, are final.
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
            return PublishResult::failed;
    }
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return PublishResult::published;
    return errno == EEXIST ? PublishResult::exists : PublishResult::failed;
}

} // namespace detail

CallBox::CallBox(QString directory)
    : m_directory(std::move(directory))
{
}

QString CallBox::defaultDirectory()
{
    const QString calls = qEnvironmentVariable("CORVANTIS_CALLS");
    if (!calls.isEmpty()) {
        QString path = calls;
        // Only the user's own home is expanded: "~/calls" loses its "~" and becomes the home path
        // plus "/calls", while "~name/calls" is taken as a relative path.
        if (path == u"~" || path.startsWith(QStringLiteral("~/")))
            path = SupportPaths::home() + path.mid(1);
        return QDir::cleanPath(QDir::current().absoluteFilePath(path));
    }
    if (!qEnvironmentVariable("CORVANTIS_VAULT").isEmpty())
        return SupportPaths::runtimeFolder() + QStringLiteral("/corvantis-calls");
    return SupportPaths::supportFolder() + QStringLiteral("/calls");
}

void CallBox::setChangePoster(std::function<void()> p)
{
    QMutexLocker lock(&posterMutex);
    poster() = std::move(p);
}

void CallBox::postChanged()
{
    std::function<void()> p;
    {
        // The poster is copied under the mutex and run after its release, so a poster that calls
        // setChangePoster does not deadlock.
        QMutexLocker lock(&posterMutex);
        p = poster();
    }
    if (p)
        p();
}

bool CallBox::isUsableID(QStringView id)
{
    if (id.isEmpty() || id.startsWith(u'.'))
        return false; // also rules out "." and ".."; hidden names are the box's own temporaries
    for (QChar c : id) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || (u >= 0x7F && u < 0xA0) || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString CallBox::recordPath(const QString& id) const
{
    return isUsableID(id) ? m_directory + u'/' + id + QStringLiteral(".json") : QString();
}

QString CallBox::answerPath(const QString& id) const
{
    return isUsableID(id) ? m_directory + u'/' + id + QStringLiteral(".outcome") : QString();
}

bool CallBox::ensureDirectory(QString* error) const
{
    return SharedFile::ensureFolder(m_directory, error);
}

bool CallBox::write(const CallRecord& record, QString* error) const
{
    const QString path = recordPath(record.id);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("the call id \"%1\" cannot name a file").arg(record.id);
        return false;
    }
    return ensureDirectory(error) && SharedFile::replace(path, record.toJson(), error);
}

std::optional<CallRecord> CallBox::record(const QString& id) const
{
    const auto bytes = readBytes(recordPath(id));
    if (!bytes)
        return std::nullopt;
    auto r = CallRecord::fromJson(*bytes);
    // A record filed under another name would be answered and pruned under the wrong id.
    if (!r || r->id != id)
        return std::nullopt;
    return r;
}

// A damaged answer file reads as no answer, so the call is listed as unanswered although its
// answer name is taken.
std::optional<CallAnswer> CallBox::answer(const QString& id) const
{
    const auto bytes = readBytes(answerPath(id));
    if (!bytes)
        return std::nullopt;
    return CallAnswer::fromJson(*bytes);
}

CallResolution CallBox::resolve(const QString& id, const CallAnswer& offered, int waitMs) const
{
    using S = CallResolution::Status;
    const QString target = answerPath(id);
    if (target.isEmpty())
        return {S::notStored, std::nullopt};
    // An answer is final: one already there is told without waiting for the lock.
    if (const auto existing = answer(id))
        return {S::alreadyAnswered, existing};
    QString error;
    if (!ensureDirectory(&error)) {
        qCWarning(lcCalls) << "cannot answer call" << id << error;
        return {S::notStored, std::nullopt};
    }
    // The link alone settles which answer wins; the lock keeps the answer from landing while a
    // call is being decided on what rings (an agent's call joining this one, say).
    const SharedFile::Lock lock(lockPath(), waitMs);
    if (!lock.held()) {
        if (lock.busy())
            return {S::busy, std::nullopt};
        qCWarning(lcCalls) << "cannot answer call" << id << lock.error();
        return {S::notStored, std::nullopt};
    }
    // The leading dot keeps the temporary file out of all(), the UUID keeps two writers apart, and
    // the same folder means the same file system, which both link and rename need.
    const QString tmp = m_directory + QStringLiteral("/.") + id + u'.'
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
    detail::PublishResult published = detail::PublishResult::failed;
    if (writeTemporary(tmp, offered.toJson()))
        published = detail::publishNoReplace(tmp, target);
    ::unlink(QFile::encodeName(tmp).constData());

    if (published == detail::PublishResult::published)
        return {S::stored, offered};
    // Publishing can fail because another answer got there first, and that one is then returned.
    // If the file in the way cannot be decoded there is no winner to report, and the result is
    // notStored.
    if (const auto winner = answer(id))
        return {S::alreadyAnswered, winner};
    qCWarning(lcCalls) << "answer of call" << id << "not stored";
    return {S::notStored, std::nullopt};
}

QList<CallEntry> CallBox::all() const
{
    const QStringList names = QDir(m_directory).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QList<CallEntry> calls;
    for (const QString& name : names) {
        if (name.startsWith(u'.') || !name.endsWith(QStringLiteral(".json")))
            continue;
        // Cutting the five characters of ".json" turns "c_ab.json" into the id "c_ab"; record()
        // then rejects a file whose content names another id.
        if (auto r = record(name.chopped(5)))
            calls.append(CallEntry{std::move(*r), std::nullopt});
    }
    // Names arrive sorted and the sort is stable, so calls created at the same time keep their
    // name order from one listing to the next.
    std::stable_sort(calls.begin(), calls.end(),
                     [](const CallEntry& a, const CallEntry& b) { return a.record.created < b.record.created; });
    for (CallEntry& c : calls)
        c.answer = answer(c.record.id);
    return calls;
}

QList<CallRecord> CallBox::ringing(const QDateTime& now) const
{
    QList<CallRecord> out;
    // A call stops ringing at the very moment it expires.
    for (const CallEntry& c : all())
        if (!c.answer && c.record.expires > now)
            out.append(c.record);
    return out;
}

SharedFile::Update CallBox::prune(const QDateTime& now, qint64 keepSeconds, int waitMs) const
{
    const QDateTime cutoff = now.addSecs(-keepSeconds);
    // The age counts from the answer, or from the expiry without one. With keepSeconds 3600 at
    // 12:00 the cutoff is 11:00: an answer from 10:59:59 goes, one from 11:00:00 stays.
    const auto old = [&cutoff](const CallEntry& c) { return (c.answer ? c.answer->at : c.record.expires) < cutoff; };
    const QList<CallEntry> before = all();
    // Most passes find nothing to delete: they neither wait for the lock nor make the folder.
    if (std::none_of(before.cbegin(), before.cend(), old))
        return SharedFile::Update::done;
    // A call placed counts the last hour's calls in the folder: what it counted must still
    // stand when its record is written, so calls go only between two such decisions.
    const SharedFile::Lock lock(lockPath(), waitMs);
    if (!lock.held()) {
        if (!lock.busy())
            qCWarning(lcCalls) << "cannot prune the calls folder" << lock.error();
        return lock.busy() ? SharedFile::Update::busy : SharedFile::Update::failed;
    }
    // The folder is listed again because an answer may have landed before the lock was held, and
    // an expired call answered just now is no longer old.
    for (const CallEntry& c : all()) {
        if (old(c)) {
            // The record goes first: without it the call is not listed, whereas removing the
            // answer first would briefly show an answered call as open.
            QFile::remove(recordPath(c.record.id));
            QFile::remove(answerPath(c.record.id));
        }
    }
    return SharedFile::Update::done;
}

} // namespace corvantis
