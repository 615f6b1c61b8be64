/*
 * Keeps the last agreed text of each synced document, with its block ids, in one JSON file named
 * by the hash of its scope. write() returns the content hash for the caller to record, and read()
 * later accepts the file only if it still matches that hash. keepFor() ties the folder to one
 * account by a hash stored in an "account" file beside the bases. The folder is narrowed to its
 * owner before a base or the account file is written.
 */
#include "sync/SyncBaseStore.h"

#include "sync/SyncLog.h"
#include "util/SharedFile.h"
#include "util/StrictJson.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace corvantis {

namespace {

QString baseFolder(const QString& directory)
{
    return directory + QStringLiteral("/sync-bases");
}

// The folder may have been made by something less careful; bases are whole documents, so it
// is narrowed to this user before one is written, and nothing is written where that fails.
bool keepPrivate(const QString& folder, QString* error)
{
    // Any permission bit for group or others triggers the chmod: 0755 & 077 is 055, so the folder
    // is narrowed, while 0700 & 077 is 0 and it is left alone.
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        *error = QStringLiteral("cannot read ") + folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if ((st.st_mode & 077) == 0)
        return true;
    if (::chmod(path.constData(), 0700) != 0) {
        *error = QStringLiteral("cannot make ") + folder + QStringLiteral(" private: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

SyncBaseStore SyncBaseStore::inSupportFolder()
{
    return {SupportPaths::supportFolder()};
}

bool SyncBaseStore::remove(const QString& scope) const
{
    const QString file = fileFor(scope);
    // QFile::remove() also fails when there was no file, and that still counts as success here
    // because no base is left.
    return QFile::remove(file) || !QFile::exists(file);
}

QString SyncBaseStore::fileFor(const QString& scope) const
{
    return baseFolder(directory) + u'/' + DocSync::hash(scope) + QStringLiteral(".json");
}

// Strict decoding: one wrong type discards the whole base, since ids that do not line up with the
// content would mislead a merge.
std::optional<SyncBaseStore::Read> SyncBaseStore::readFile(const QString& scope) const
{
    const SharedFile::ReadResult file = SharedFile::read(fileFor(scope));
    if (!file.ok())
        return std::nullopt;
    const auto o = StrictJson::object(file.bytes);
    if (!o)
        return std::nullopt;
    const QJsonValue content = o->value(QStringLiteral("content"));
    if (!content.isString())
        return std::nullopt;
    // Absent or null ids give none, while an empty array gives an empty list, so "not stored" and
    // "no blocks" stay distinct.
    std::optional<QStringList> ids;
    const QJsonValue list = o->value(QStringLiteral("ids"));
    if (!list.isUndefined() && !list.isNull()) {
        if (!list.isArray())
            return std::nullopt;
        ids.emplace();
        for (const QJsonValue& id : list.toArray()) {
            if (!id.isString())
                return std::nullopt;
            ids->append(id.toString());
        }
    }
    return Read{content.toString(), std::move(ids), false};
}

SyncBaseStore::Read SyncBaseStore::read(const QString& scope,
                                        const std::optional<DocSync::DocState>& state) const
{
    // No recorded hash means no base was ever promised, so the result is empty but not marked
    // lost. A recorded hash without a matching file is a loss, which reportMerge() counts.
    if (!state || !state->baseHash)
        return {};
    auto base = readFile(scope);
    if (!base || DocSync::hash(base->content) != *state->baseHash)
        return {QString(), std::nullopt, true};
    return std::move(*base);
}

std::optional<SyncBaseStore::Read> SyncBaseStore::readKept(const QString& scope) const
{
    return readFile(scope);
}

void SyncBaseStore::keepFor(const QString& userId, const QSet<QString>& agreedScopes) const
{
    const QString folder = baseFolder(directory);
    const QString ownerFile = folder + QStringLiteral("/account");
    const QByteArray owner = DocSync::hash(userId).toUtf8();
    const SharedFile::ReadResult was = SharedFile::read(ownerFile);
    if (was.ok() && was.bytes == owner)
        return;
    // Files are deleted only when an earlier owner is on record and differs. With no readable
    // owner file the bases stay and this account is written down as their owner.
    if (was.ok()) {
        QSet<QString> keep;
        for (const QString& scope : agreedScopes)
            keep.insert(QFileInfo(fileFor(scope)).fileName());
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
        for (const QString& f : files)
            if (!keep.contains(f))
                QFile::remove(folder + u'/' + f);
    }
    // The new owner is recorded after the deletions: if the process stops between the two, the old
    // owner is still on file and the next call deletes again.
    QString error;
    if (SharedFile::ensureFolder(folder, &error) && keepPrivate(folder, &error))
        SharedFile::replace(ownerFile, owner, &error);
}

std::optional<QString> SyncBaseStore::write(const QString& scope, const QString& content,
                                            const std::optional<QStringList>& ids) const
{
    QJsonObject o;
    o.insert(QStringLiteral("content"), content);
    if (ids)
        o.insert(QStringLiteral("ids"), QJsonArray::fromStringList(*ids));
    QString error;
    const QString folder = baseFolder(directory);
    // The steps short-circuit, so `error` describes the first one that failed and no document text
    // is written into a folder that could not be made private.
    if (!SharedFile::ensureFolder(folder, &error) || !keepPrivate(folder, &error)
        || !SharedFile::replace(fileFor(scope), StrictJson::compact(o), &error)) {
        qCWarning(lcSync).noquote() << QStringLiteral("Corvantis sync: couldn't store agreement base: ") + error;
        return std::nullopt;
    }
    return DocSync::hash(content);
}

} // namespace corvantis
