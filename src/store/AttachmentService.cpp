/*
 * Copies files and image bytes into the attachments folder under fresh names, and later finds,
 * opens, shows or deletes them. An import returns a path relative to baseFolder(), which resolve()
 * turns back into an absolute one, so both need the same home. The calls on an existing attachment
 * go through resolve() first and stop when it gives nothing. Opening and revealing also need the
 * shared opener set by setOpener().
 */
#include "store/AttachmentService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

namespace corvantis::AttachmentService {
namespace {

Q_LOGGING_CATEGORY(lcAttachments, "corvantis.store.attachments")

AttachmentOpener* g_opener = nullptr;

const QString folderName = QStringLiteral("attachments");

QString storedName(const QString& sourceName)
{
    // Eight hex digits keep two imports of "notes.pdf" apart, as in "3f2a91bc-notes.pdf".
    const QString prefix = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
    return prefix + u'-' + sanitize(sourceName);
}

bool ensureFolder(const QString& home)
{
    return QDir().mkpath(attachmentsFolder(home));
}

bool isLauncher(const QFileInfo& info)
{
    return info.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString baseFolder(const QString& home)
{
    return (home.isEmpty() ? QDir::homePath() : home) + QStringLiteral("/scheduler");
}

QString attachmentsFolder(const QString& home)
{
    return baseFolder(home) + u'/' + folderName;
}

QString sanitize(const QString& name)
{
    QString out;
    // Walks whole code points, so an emoji becomes one underscore, not one for each half of its
    // surrogate pair.
    for (const char32_t scalar : name.toUcs4()) {
        const bool allowed = (scalar >= 'A' && scalar <= 'Z') || (scalar >= 'a' && scalar <= 'z')
                             || (scalar >= '0' && scalar <= '9') || scalar == '.' || scalar == '_';
        out.append(allowed ? QChar(char16_t(scalar)) : QChar(u'_'));
    }
    // Dots and underscores go from both ends: ".env" becomes "env", and "..." ends up empty and is
    // named "file".
    qsizetype from = 0;
    qsizetype to = out.size();
    while (from < to && (out[from] == u'.' || out[from] == u'_'))
        ++from;
    while (to > from && (out[to - 1] == u'.' || out[to - 1] == u'_'))
        --to;
    out = out.mid(from, to - from);
    return out.isEmpty() ? QStringLiteral("file") : out.left(80);
}

std::optional<Attachment> importFile(const QString& sourcePath, const QString& home)
{
    ensureFolder(home);
    const QString name = storedName(QFileInfo(sourcePath).fileName());
    const QString destination = attachmentsFolder(home) + u'/' + name;
    // QFile::copy never overwrites. When it fails, the bytes are read and written by hand; NewOnly
    // keeps that second try from replacing an existing file too.
    if (!QFile::copy(sourcePath, destination)) {
        QFile source(sourcePath);
        if (!source.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = source.readAll();
        QFile out(destination);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size())
            return std::nullopt;
    }
    return Attachment{folderName + u'/' + name};
}

std::optional<Attachment> importImageData(const QByteArray& bytes, const QString& suggestedName, const QString& home)
{
    ensureFolder(home);
    const QString name = storedName(suggestedName);
    QFile out(attachmentsFolder(home) + u'/' + name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size())
        return std::nullopt;
    return Attachment{folderName + u'/' + name};
}

std::optional<QString> resolve(const Attachment& attachment, const QString& home)
{
    const QString relative = attachment.relativePath;
    // Only "attachments/<something>" is ours; an absolute path or a step up could name any
    // file the user can reach, and a task line is written by more than the app.
    if (!relative.startsWith(folderName + u'/') || QDir::isAbsolutePath(relative))
        return std::nullopt;
    const QStringList parts = relative.split(u'/');
    for (const QString& part : parts) {
        if (part == QStringLiteral(".."))
            return std::nullopt;
    }
    // Canonical like the target below, so a home reached through a link still compares equal. It
    // is empty when the folder does not exist.
    const QString folder = QFileInfo(attachmentsFolder(home)).canonicalFilePath();
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = baseFolder(home) + u'/' + relative;
    // Links are followed: one inside the folder that leads out of it is refused as well.
    const QFileInfo target(QFileInfo(path).canonicalFilePath());
    // The added slash keeps a sibling such as "attachments-old" from matching the prefix.
    if (target.filePath().isEmpty() || !target.isFile() || !target.filePath().startsWith(folder + u'/'))
        return std::nullopt;
    // Returns the entry's own path, not the link's target: deleteFile() relies on this to remove
    // the link.
    return QDir::cleanPath(path);
}

bool exists(const Attachment& attachment, const QString& home)
{
    return resolve(attachment, home).has_value();
}

bool open(const Attachment& attachment, const QString& home, std::function<void()> failed)
{
    const auto path = resolve(attachment, home);
    if (!path || !g_opener)
        return false;
    // Both names are checked, since a link "notes.txt" may point at a ".desktop" file and a link
    // named ".desktop" at a plain one.
    const QFileInfo entry(*path);
    const QFileInfo target(entry.canonicalFilePath());
    // A default application for a program is the program itself: opening would run it.
    if (target.isExecutable() || isLauncher(entry) || isLauncher(target)) {
        qCWarning(lcAttachments) << "refused to open a program or launcher:" << attachment.relativePath;
        return false;
    }
    return g_opener->open(*path, std::move(failed));
}

void reveal(const Attachment& attachment, const QString& home, std::function<void()> failed)
{
    if (const auto path = resolve(attachment, home); path && g_opener)
        g_opener->reveal(*path, std::move(failed));
}

void deleteFile(const Attachment& attachment, const QString& home)
{
    const auto path = resolve(attachment, home);
    if (!path) {
        qCInfo(lcAttachments) << "left alone, not a file in the attachments folder:" << attachment.relativePath;
        return;
    }
    // The entry itself goes: a link is removed, never the file it points at.
    QFile::remove(*path);
}

void setOpener(AttachmentOpener* opener)
{
    // The pointer is kept as is, so the opener must outlive its use here or be cleared with
    // nullptr first.
    g_opener = opener;
}

} // namespace corvantis::AttachmentService
