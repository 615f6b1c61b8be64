#include "records/CompletionJournal.h"

#include "records/DoneEntryIdentity.h"
#include "util/SharedFile.h"
#include "util/Text.h"
#include "util/VaultLock.h"
#include "util/VaultWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvantis::CompletionJournal {

QString path(const QString& vaultDir)
{
    return VaultLock::keyedStatePath(vaultDir, u"completions", u".json");
}

bool pending(const QString& vaultDir)
{
    const QString file = path(vaultDir);
    return !file.isEmpty() && QFileInfo::exists(file);
}

bool write(const QString& vaultDir, const Entry& entry)
{
    const QString file = path(vaultDir);
    if (file.isEmpty())
        return false;
    QJsonArray block;
    for (const QString& line : entry.block)
        block.append(line);
    const QJsonObject note{{QLatin1String("document"), entry.document},
                           {QLatin1String("line"), entry.line},
                           {QLatin1String("linesBefore"), entry.linesBefore},
                           {QLatin1String("done"), entry.donePath},
                           {QLatin1String("day"), entry.day},
                           {QLatin1String("title"), entry.title},
                           {QLatin1String("block"), block}};
    // Not flushed to disk: the note guards against a writer killed mid-completion, which leaves
    // the page cache intact, and a flush would cost every completion as much as its own write.
    return SharedFile::replace(file, QJsonDocument(note).toJson(QJsonDocument::Compact), nullptr,
                               SharedFile::Flush::toPageCache);
}

void clear(const QString& vaultDir)
{
    const QString file = path(vaultDir);
    if (!file.isEmpty())
        QFile::remove(file);
}

std::optional<Entry> read(const QString& vaultDir)
{
    const QString file = path(vaultDir);
    if (file.isEmpty())
        return std::nullopt;
    const SharedFile::ReadResult bytes = SharedFile::read(file);
    if (!bytes.ok())
        return std::nullopt;
    const QJsonObject note = QJsonDocument::fromJson(bytes.bytes).object();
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
    entry.document = *document;
    entry.line = *line;
    entry.linesBefore = before.toInt();
    entry.donePath = *done;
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
    if (!pending(vaultDir))
        return Outcome::none;
    const std::optional<Entry> entry = read(vaultDir);
    if (!entry) {
        // Written whole or not at all, so a note that does not read was never one of ours.
        clear(vaultDir);
        return Outcome::dropped;
    }
    const auto document = SharedFile::readLines(entry->document);
    if (!document)
        return Outcome::kept;
    // The tick is judged by the line itself rather than the whole file, so an editor's change
    // elsewhere in the document after the kill does not hide it.
    if (document->count(entry->line) <= entry->linesBefore) {
        clear(vaultDir);
        return Outcome::dropped;
    }
    const auto done = SharedFile::readLines(entry->donePath);
    if (!done)
        return Outcome::kept;
    if (DoneEntryIdentity::contains(entry->title, entry->day, *done)) {
        clear(vaultDir);
        return Outcome::dropped;
    }
    if (!logEntry(*entry))
        return Outcome::kept;
    clear(vaultDir);
    return Outcome::finished;
}

} // namespace corvantis::CompletionJournal
