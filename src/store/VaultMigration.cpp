/*
 * Brings a vault kept in the cloud drive's container into the local scheduler folder. runIfNeeded
 * is the way in: it finds the source with cloudSource, settles where the files go, hands both
 * folders to migrate, and records completion in the settings under migratedKey. migrate carries
 * the git history first, then compares file by file, and gathers what happened in an Outcome, from
 * which notice makes a sentence for the user. A file that was skipped or failed leaves migratedKey
 * unset, so a later run tries again; files that already match are passed over then.
 */
#include "store/VaultMigration.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace corvantis::VaultMigration {
namespace {

Q_LOGGING_CATEGORY(lcMigration, "corvantis.store.migration")

// Where the cloud drive keeps the app's container; such a folder never exists on a system
// without that drive, and then nothing is found.
const QString cloudMark = QStringLiteral("/Library/Mobile Documents/");
const QString containerName = QStringLiteral("iCloud~app~corvantis~Corvantis");

// Looks at the link itself, so a link whose target is missing still answers true, where
// QFileInfo::exists would answer false.
bool isSymlink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

// Follows links to the real location, so two spellings of one folder compare equal.
// canonicalFilePath is empty for a path that doesn't exist; the cleaned absolute path stands in,
// which for a dangling link is the link's own path, not its target's.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

void console(const QString& line)
{
    qCInfo(lcMigration).noquote() << line;
}

bool isPlaceholderName(const QString& name, QString* real)
{
    if (name.size() > 8 && name.startsWith(u'.') && name.endsWith(QStringLiteral(".icloud"))) {
        *real = name.mid(1, name.size() - 8);
        return !real->isEmpty();
    }
    return false;
}

// Matched by bare name, so these are left out at every depth. The git history goes through
// carryGit instead, as a whole or not at all, since merging two repositories file by file would
// mix their contents.
bool isNeverCopied(const QString& name)
{
    return name == QStringLiteral(".git") || name == QStringLiteral(".DS_Store") || name == stashFolder;
}

// Walks the tree with a stack of folders relative to `root`, the empty string being `root` itself.
// Both lists hold relative paths, so migrate can append the same path to source, destination and
// stash.
void list(const QString& root, QStringList& files, QStringList& placeholders)
{
    QStringList stack{QString()};
    while (!stack.isEmpty()) {
        const QString rel = stack.takeLast();
        const QDir dir(rel.isEmpty() ? root : root + u'/' + rel);
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QString path = rel.isEmpty() ? name : rel + u'/' + name;
            QString real;
            if (isPlaceholderName(name, &real)) {
                // Recorded under the name the file will have once downloaded, not the
                // placeholder's own.
                placeholders.append(rel.isEmpty() ? real : rel + u'/' + real);
            } else if (isNeverCopied(name)) {
                continue;
            } else if (QFileInfo(root + u'/' + path).isDir()) {
                stack.append(path);
            } else {
                files.append(path);
            }
        }
    }
    // entryList and the stack give an order that depends on the tree's shape; sorting makes the
    // log and the outcome's lists read alphabetically.
    std::sort(files.begin(), files.end());
    std::sort(placeholders.begin(), placeholders.end());
}

// Nothing means the file couldn't be opened or read to its end; an empty file gives empty bytes,
// which is a successful read.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// A date counts only when it can be read and is not in the future; a clock that ran ahead
// must not make a stale copy win.
qint64 usableDate(const QString& path, const QDateTime& now)
{
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (!modified.isValid() || modified > now)
        return std::numeric_limits<qint64>::min(); // the distant past
    return modified.toMSecsSinceEpoch();
}

// Replaces `target` through QSaveFile, so a failed write leaves the old content in place. The
// modification time is taken from `dateFrom`, because migrate decides by date: a copy stamped with
// the time of copying would look newer than its source. A date that can't be set doesn't make the
// write fail.
bool writeWithDate(const QString& target, const QByteArray& bytes, const QString& dateFrom)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    // Done after commit, which puts a new file in the target's place; a date set earlier would
    // belong to the file being replaced.
    const QDateTime modified = QFileInfo(dateFrom).lastModified();
    if (modified.isValid()) {
        QFile stamped(target);
        if (stamped.open(QIODevice::ReadWrite))
            stamped.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return true;
}

QString stashPath(const QString& stash, const QString& rel, const QDateTime& now)
{
    const QString plain = stash + u'/' + rel;
    if (!QFileInfo::exists(plain) && !QFileInfo(plain).isSymLink())
        return plain;
    const QFileInfo info(plain);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    QString name = base + u'-' + now.toLocalTime().time().toString(QStringLiteral("HHmmss"));
    if (!suffix.isEmpty())
        name += u'.' + suffix;
    return info.absolutePath() + u'/' + name;
}

// Stops at the first failure and leaves the partial copy for the caller to remove. QFile::copy
// refuses a target that already exists, so `to` is expected to start out empty.
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir dir(from);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!copyTree(entry.absoluteFilePath(), target))
                return false;
        } else if (!QFile::copy(entry.absoluteFilePath(), target)) {
            return false;
        }
    }
    return true;
}

// Gives the line for the log, or nothing when the source has no history. Only the log hears of a
// failure here; it isn't counted in the outcome's failed files.
std::optional<QString> carryGit(const QString& source, const QString& destination)
{
    const QString from = source + QStringLiteral("/.git");
    if (!QFileInfo::exists(from))
        return std::nullopt;
    if (QFileInfo::exists(destination + QStringLiteral("/.git")))
        return QStringLiteral("kept the git history already in ~/scheduler");
    QDir().mkpath(destination);
    // The copy is built under a temporary name and renamed when complete, so an interrupted run
    // never leaves half a repository as ".git". What such a run left behind is cleared first.
    const QString incoming = destination + u'/' + gitIncoming;
    QDir(incoming).removeRecursively();
    const bool copied = copyTree(from, incoming);
    if (copied && QDir().rename(incoming, destination + QStringLiteral("/.git")))
        return QStringLiteral("brought the git history across");
    QDir(incoming).removeRecursively();
    return QStringLiteral("couldn't bring the git history across — ~/scheduler starts a fresh one");
}

QString plural(qsizetype n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

} // namespace

const QStringList& markerFiles()
{
    static const QStringList files{QStringLiteral("todos.md"), QStringLiteral("memory.md"), QStringLiteral("done.md"),
                                   QStringLiteral("briefing.md"), QStringLiteral("ideas.md"),
                                   QStringLiteral("learned.md")};
    return files;
}

QString containerFolder(const QString& home)
{
    return home + cloudMark + containerName + QStringLiteral("/Documents/scheduler");
}

std::optional<QString> Outcome::notice() const
{
    QStringList parts;
    if (!copied.isEmpty()) {
        QString part = QStringLiteral("brought ") + plural(copied.size()) + QStringLiteral(" across from the cloud folder");
        // The replaced files are mentioned only beside copied ones. Kept and failed files don't
        // appear in the notice at all; they are in the log.
        if (!stashed.isEmpty())
            part += QStringLiteral(" — what they replaced is in .before-migration");
        parts.append(part);
    }
    if (!skipped.isEmpty())
        parts.append(QStringLiteral("still waiting on ") + plural(skipped.size())
                     + QStringLiteral(" from the cloud folder — they'll come across once they finish downloading"));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(". "));
}

std::optional<Source> cloudSource(const QString& schedulerDir, const QString& home)
{
    const QString target = resolved(schedulerDir);
    // The link must resolve into the cloud drive; a link to any other place is the user's own
    // arrangement and falls through to the container check.
    if (isSymlink(schedulerDir) && target.contains(cloudMark))
        return Source{Source::Kind::symlinkedContainer, target};
    const QString container = containerFolder(home);
    if (QFileInfo(container).isDir()) {
        for (const QString& marker : markerFiles()) {
            if (QFileInfo::exists(container + u'/' + marker)
                || QFileInfo::exists(container + QStringLiteral("/.") + marker + QStringLiteral(".icloud")))
                return Source{Source::Kind::container, container};
        }
    }
    return std::nullopt;
}

std::optional<Outcome> runIfNeeded(const QString& schedulerDir, bool isOverride, QSettings& defaults,
                                   const QString& home, const QDateTime& now)
{
    if (isOverride || defaults.value(migratedKey).toBool())
        return std::nullopt;
    const std::optional<Source> source = cloudSource(schedulerDir, home);
    const bool link = isSymlink(schedulerDir);
    if (!source) {
        // With no source the matter is closed, except when the folder is a dangling link: its
        // target may appear later, so the question stays open for the next run.
        if (!link || QFileInfo::exists(schedulerDir))
            defaults.setValue(migratedKey, true);
        return std::nullopt;
    }
    QString destination = schedulerDir;
    if (source->kind == Source::Kind::container) {
        if (link) {
            const QFileInfo target(resolved(schedulerDir));
            if (!target.exists() || !target.isDir()) {
                console(QStringLiteral("Corvantis: ~/scheduler points somewhere not mounted yet — migration deferred"));
                return std::nullopt;
            }
            // The files go into the folder the link points to, and the link itself stays.
            destination = target.absoluteFilePath();
        }
    } else if (!QFile::remove(schedulerDir)) {
        console(QStringLiteral("Corvantis: couldn't unhook the icloud symlink at ") + schedulerDir
                + QStringLiteral(" — migration deferred"));
        return std::nullopt;
    }
    QDir().mkpath(destination);
    Outcome outcome = migrate(source->path, destination, destination + u'/' + stashFolder, now);
    for (const QString& line : std::as_const(outcome.log))
        console(QStringLiteral("Corvantis: ") + line);
    // Kept and stashed files are settled and don't hold this back.
    if (outcome.skipped.isEmpty() && outcome.failed.isEmpty())
        defaults.setValue(migratedKey, true);
    return outcome;
}

Outcome migrate(const QString& source, const QString& destination, const QString& stash, const QDateTime& now)
{
    Outcome out;
    // Must come before any copying: with one folder behind both paths there is nothing to bring
    // across.
    if (resolved(source) == resolved(destination)) {
        out.log.append(QStringLiteral("nothing to migrate — the two folders are the same place"));
        return out;
    }
    if (!QFileInfo(source).isDir()) {
        out.log.append(QStringLiteral("nothing to migrate — no folder at ") + source);
        return out;
    }
    if (const auto line = carryGit(source, destination))
        out.log.append(*line);

    QStringList files;
    QStringList placeholders;
    list(source, files, placeholders);
    for (const QString& p : std::as_const(placeholders)) {
        out.skipped.append(p);
        out.log.append(QStringLiteral("skipped ") + p
                       + QStringLiteral(" — an icloud placeholder, not downloaded; nothing was written"));
        // Nothing to ask for a download here: no cloud drive on this system fetches it.
    }
    for (const QString& p : std::as_const(files)) {
        const QString s = source + u'/' + p;
        const QString d = destination + u'/' + p;
        const std::optional<QByteArray> from = readWhole(s);
        if (!from) {
            out.failed.append(p);
            out.log.append(QStringLiteral("couldn't read ") + p + QStringLiteral(" from icloud — left it alone"));
            continue;
        }
        const std::optional<QByteArray> here = readWhole(d);
        if (!here) {
            if (writeWithDate(d, *from, s)) {
                out.copied.append(p);
                out.log.append(QStringLiteral("copied ") + p);
            } else {
                out.failed.append(p);
                out.log.append(QStringLiteral("couldn't write ") + p + QStringLiteral(" into ~/scheduler"));
            }
            continue;
        }
        if (*from == *here)
            continue;
        // The source must be strictly newer to win. With equal dates, or when neither date is
        // usable, the local file stays; a source dated in the future counts as the oldest possible
        // and loses to any usable local date.
        if (usableDate(s, now) > usableDate(d, now)) {
            // The local content is set aside before it is overwritten, with its own date, and
            // without that copy the file isn't touched.
            if (!writeWithDate(stashPath(stash, p, now), *here, d)) {
                out.failed.append(p);
                out.log.append(QStringLiteral("couldn't set ") + p
                               + QStringLiteral(" aside — left it alone rather than overwrite it"));
                continue;
            }
            // Noted before the replacement is written, so a file whose write then fails is listed
            // as both stashed and failed.
            out.stashed.append(p);
            if (writeWithDate(d, *from, s)) {
                out.copied.append(p);
                out.log.append(QStringLiteral("replaced ") + p
                               + QStringLiteral(" with the newer icloud copy — the old one is in .before-migration"));
            } else {
                out.failed.append(p);
                out.log.append(QStringLiteral("couldn't write ") + p + QStringLiteral(" into ~/scheduler"));
            }
        } else {
            out.kept.append(p);
            out.log.append(QStringLiteral("kept ") + p + QStringLiteral(" — the copy already in ~/scheduler is newer"));
        }
    }
    // Reached with an empty log when every file found was identical on both sides, or there were
    // none.
    if (out.log.isEmpty())
        out.log.append(QStringLiteral("nothing to migrate — ~/scheduler is already current"));
    return out;
}

} // namespace corvantis::VaultMigration
