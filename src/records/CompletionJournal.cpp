#include "records/CompletionJournal.h"

#include "records/DoneEntryIdentity.h"
#include "util/SharedFile.h"
#include "util/Text.h"
#include "util/VaultLock.h"
#include "util/VaultWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace corvantis::CompletionJournal {
namespace {

// Where a former version kept the note: the per-user state folder, met only by programs that
// share its environment. Read once, settled and removed.
QString formerPath(const QString& vaultDir)
{
    return VaultLock::keyedStatePath(vaultDir, u"completions", u".json");
}

// A document's path as the note keeps it: from the vault when it lies inside, so a program that
// reaches the vault by another path (another mount, another user's home) still finds it.
QString noted(const QString& vaultDir, const QString& file)
{
    const QString relative = QDir(vaultDir).relativeFilePath(file);
    return relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative) ? file : relative;
}

QString resolved(const QString& vaultDir, const QString& file)
{
    return QDir::isAbsolutePath(file) ? file : QDir::cleanPath(QDir(vaultDir).absoluteFilePath(file));
}

bool writeNote(const QString& vaultDir, const QJsonObject& note)
{
    const QString file = path(vaultDir);
    if (file.isEmpty())
        return false;
    // Not flushed to disk: the note guards against a writer killed mid-change, which leaves the
    // page cache intact, and a flush would cost every completion as much as its own write.
    return SharedFile::replace(file, QJsonDocument(note).toJson(QJsonDocument::Compact), nullptr,
                               SharedFile::Flush::toPageCache);
}

std::optional<QJsonObject> readNote(const QString& file)
{
    if (file.isEmpty())
        return std::nullopt;
    const SharedFile::ReadResult bytes = SharedFile::read(file);
    if (!bytes.ok())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.bytes);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<Entry> entryOf(const QJsonObject& note, const QString& vaultDir)
{
    Entry entry;
    const auto text = [&note](const char* key) -> std::optional<QString> {
        const QJsonValue v = note.value(QLatin1String(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    const auto document = text("document");
    const auto line = text("line");
    const auto done = text("done");
    const auto day = text("day");
    const auto title = text("title");
    const QJsonValue before = note.value(QLatin1String("linesBefore"));
    const QJsonValue block = note.value(QLatin1String("block"));
    if (!document || !line || !done || !day || !title || !before.isDouble() || !block.isArray())
        return std::nullopt;
    entry.document = resolved(vaultDir, *document);
    entry.line = *line;
    entry.linesBefore = before.toInt();
    entry.donePath = resolved(vaultDir, *done);
    entry.day = *day;
    entry.title = *title;
    for (const QJsonValue& v : block.toArray()) {
        if (!v.isString())
            return std::nullopt;
        entry.block.append(v.toString());
    }
    if (entry.block.isEmpty())
        return std::nullopt;
    return entry;
}

std::optional<QList<Document>> changeOf(const QJsonObject& note, const QString& vaultDir)
{
    const QJsonValue documents = note.value(QLatin1String("change"));
    if (!documents.isArray() || documents.toArray().isEmpty())
        return std::nullopt;
    QList<Document> change;
    for (const QJsonValue& v : documents.toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue file = o.value(QLatin1String("path"));
        const QJsonValue before = o.value(QLatin1String("before"));
        const QJsonValue between = o.value(QLatin1String("between"));
        const QJsonValue after = o.value(QLatin1String("after"));
        if (!file.isString() || !(before.isString() || before.isNull()) || !between.isArray() || !after.isString())
            return std::nullopt;
        Document d;
        d.path = resolved(vaultDir, file.toString());
        if (before.isString())
            d.before = before.toString().toLatin1();
        for (const QJsonValue& step : between.toArray()) {
            if (!step.isString())
                return std::nullopt;
            d.between.append(step.toString().toLatin1());
        }
        d.after = after.toString();
        change.append(d);
    }
    return change;
}

Outcome settleEntry(const Entry& entry)
{
    const auto document = SharedFile::readLines(entry.document);
    if (!document)
        return Outcome::kept;
    // The tick is judged by the line itself rather than the whole file, so an editor's change
    // elsewhere in the document after the kill does not hide it.
    if (document->count(entry.line) <= entry.linesBefore)
        return Outcome::dropped;
    const auto done = SharedFile::readLines(entry.donePath);
    if (!done)
        return Outcome::kept;
    if (DoneEntryIdentity::contains(entry.title, entry.day, *done))
        return Outcome::dropped;
    return logEntry(entry) ? Outcome::finished : Outcome::kept;
}

Outcome settleChange(const QList<Document>& change)
{
    // Each document stands at its text before the change, on the way (one of its own writes
    // in), at its text after, or somewhere else: changed by another hand since the kill.
    enum class At { before, between, after };
    QList<At> where;
    for (const Document& d : change) {
        const SharedFile::ReadResult now = SharedFile::read(d.path);
        if (now.status == SharedFile::ReadResult::Status::unreadable)
            return Outcome::kept;
        const bool exists = now.status == SharedFile::ReadResult::Status::read;
        if (exists && now.bytes == d.after.toUtf8()) {
            where.append(At::after);
            continue;
        }
        const QByteArray sum = exists ? digest(QString::fromUtf8(now.bytes)) : QByteArray();
        if (exists ? sum == d.before : !d.before)
            where.append(At::before);
        else if (exists && d.between.contains(sum))
            where.append(At::between);
        else
            return Outcome::dropped; // what the change would write over is no longer what it read
    }
    if (!where.contains(At::after) && !where.contains(At::between))
        return Outcome::dropped; // killed before its first write landed
    if (!where.contains(At::before) && !where.contains(At::between))
        return Outcome::dropped; // killed after its last write, before the note went
    // Part of it landed and nobody has touched the rest since: the rest is written as meant.
    for (qsizetype i = 0; i < change.size(); ++i) {
        if (where[i] == At::after)
            continue;
        const Document& d = change[i];
        if (!VaultWrite::lines(Text::splitLines(d.after), d.path, Text::lineBreakOf(d.after)).ok())
            return Outcome::kept;
    }
    return Outcome::finished;
}

Outcome settleNote(const QString& file, const QString& vaultDir)
{
    const std::optional<QJsonObject> note = readNote(file);
    Outcome outcome = Outcome::dropped;
    // Written whole or not at all, so a note that does not read was never one of ours.
    if (note) {
        if (const auto entry = entryOf(*note, vaultDir))
            outcome = settleEntry(*entry);
        else if (const auto change = changeOf(*note, vaultDir))
            outcome = settleChange(*change);
    }
    if (outcome != Outcome::kept) {
        QFile::remove(file);
        ::rmdir(QFile::encodeName(QFileInfo(file).absolutePath()).constData());
    }
    return outcome;
}

} // namespace

QString path(const QString& vaultDir)
{
    if (!QFileInfo(vaultDir).isDir())
        return {};
    return QDir::cleanPath(vaultDir) + u'/' + folderName.toString() + QStringLiteral("/journal.json");
}

bool pending(const QString& vaultDir)
{
    const QString file = path(vaultDir);
    if (file.isEmpty())
        return false;
    if (QFileInfo::exists(file))
        return true;
    const QString former = formerPath(vaultDir);
    return !former.isEmpty() && QFileInfo::exists(former);
}

bool write(const QString& vaultDir, const Entry& entry)
{
    QJsonArray block;
    for (const QString& line : entry.block)
        block.append(line);
    return writeNote(vaultDir, QJsonObject{{QLatin1String("document"), noted(vaultDir, entry.document)},
                                           {QLatin1String("line"), entry.line},
                                           {QLatin1String("linesBefore"), entry.linesBefore},
                                           {QLatin1String("done"), noted(vaultDir, entry.donePath)},
                                           {QLatin1String("day"), entry.day},
                                           {QLatin1String("title"), entry.title},
                                           {QLatin1String("block"), block}});
}

bool write(const QString& vaultDir, const QList<Document>& change)
{
    QJsonArray documents;
    for (const Document& d : change) {
        QJsonArray between;
        for (const QByteArray& step : d.between)
            between.append(QString::fromLatin1(step));
        documents.append(QJsonObject{
            {QLatin1String("path"), noted(vaultDir, d.path)},
            {QLatin1String("before"), d.before ? QJsonValue(QString::fromLatin1(*d.before)) : QJsonValue(QJsonValue::Null)},
            {QLatin1String("between"), between},
            {QLatin1String("after"), d.after}});
    }
    return writeNote(vaultDir, QJsonObject{{QLatin1String("change"), documents}});
}

void clear(const QString& vaultDir)
{
    const QString file = path(vaultDir);
    if (file.isEmpty())
        return;
    QFile::remove(file);
    // The folder goes with its last note, so a vault at rest holds nothing of the writers'.
    ::rmdir(QFile::encodeName(QFileInfo(file).absolutePath()).constData());
}

std::optional<Entry> read(const QString& vaultDir)
{
    const std::optional<QJsonObject> note = readNote(path(vaultDir));
    return note ? entryOf(*note, vaultDir) : std::nullopt;
}

std::optional<QList<Document>> readChange(const QString& vaultDir)
{
    const std::optional<QJsonObject> note = readNote(path(vaultDir));
    return note ? changeOf(*note, vaultDir) : std::nullopt;
}

QByteArray digest(QStringView text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

std::optional<Document> planned(const QString& path, const std::vector<std::function<void(QStringList&)>>& steps)
{
    const SharedFile::ReadResult now = SharedFile::read(path);
    if (now.status == SharedFile::ReadResult::Status::unreadable)
        return std::nullopt;
    Document d;
    d.path = path;
    const QString text = QString::fromUtf8(now.bytes);
    if (now.status == SharedFile::ReadResult::Status::read)
        d.before = digest(text);
    // Every writer splits the text, edits the lines and joins them with the document's own
    // break; a step that finds the lines as it left them is the next write's starting point.
    const QStringView lineBreak = Text::lineBreakOf(text);
    QStringList lines = now.status == SharedFile::ReadResult::Status::read ? Text::splitLines(text) : QStringList();
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i](lines);
        if (i + 1 < steps.size())
            d.between.append(digest(Text::joinLines(lines, lineBreak)));
    }
    d.after = Text::joinLines(lines, lineBreak);
    return d;
}

bool logEntry(const Entry& entry)
{
    auto lines = SharedFile::readLines(entry.donePath);
    if (!lines)
        return false;
    if (DoneEntryIdentity::contains(entry.title, entry.day, *lines))
        return true;
    DoneEntryIdentity::place(entry.day, entry.block, *lines);
    return VaultWrite::lines(*lines, entry.donePath, VaultWrite::lineBreakAt(entry.donePath)).ok();
}

Outcome settle(const QString& vaultDir)
{
    const QString file = path(vaultDir);
    if (file.isEmpty())
        return Outcome::none;
    Outcome outcome = Outcome::none;
    const QString former = formerPath(vaultDir);
    if (!former.isEmpty() && QFileInfo::exists(former))
        outcome = settleNote(former, vaultDir);
    if (QFileInfo::exists(file)) {
        const Outcome now = settleNote(file, vaultDir);
        outcome = outcome == Outcome::kept ? outcome : now;
    }
    return outcome;
}

} // namespace corvantis::CompletionJournal
