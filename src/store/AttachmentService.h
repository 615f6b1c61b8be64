#pragma once

#include "vault/Attachment.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace corvantis {

// Hands a file to the desktop: its default application, or a file manager showing it. The app
// shell installs the real one; without it nothing is ever opened. `failed` runs later when the
// desktop turned out to have nothing to open it with, so the screen that asked can say so.
class AttachmentOpener {
public:
    virtual ~AttachmentOpener() = default;
    virtual bool open(const QString& absolutePath, std::function<void()> failed) = 0;
    virtual void reveal(const QString& absolutePath, std::function<void()> failed) = 0;
};

// The attachment files of tasks, kept in ~/scheduler/attachments whatever vault the store reads.
// Attachment paths arrive in task lines that agents, sync, co-workers and editors write, so
// every operation on an existing attachment first checks that its path leads to a file inside
// that folder; a path that does not is treated as no attachment at all.
namespace AttachmentService {

// `home` empty: the user's home folder.
QString baseFolder(const QString& home = {});
QString attachmentsFolder(const QString& home = {});

// A file name made of ASCII letters, digits, "." and "_" only, at most 80 characters.
QString sanitize(const QString& name);

std::optional<Attachment> importFile(const QString& sourcePath, const QString& home = {});
std::optional<Attachment> importImageData(const QByteArray& bytes, const QString& suggestedName,
                                          const QString& home = {});

// The absolute path of the attachment's file when it is a regular file inside the attachments
// folder once every symbolic link is followed; nothing otherwise.
std::optional<QString> resolve(const Attachment& attachment, const QString& home = {});

bool exists(const Attachment& attachment, const QString& home = {});
// False for a missing or refused file, and for programs and launchers, which are never handed
// to the desktop.
bool open(const Attachment& attachment, const QString& home = {}, std::function<void()> failed = {});
void reveal(const Attachment& attachment, const QString& home = {}, std::function<void()> failed = {});
// Deletes the file; a missing file, a refused path or a failure is ignored.
void deleteFile(const Attachment& attachment, const QString& home = {});

// The opener used by open() and reveal(); nullptr removes it. Not owned.
void setOpener(AttachmentOpener* opener);

} // namespace AttachmentService
} // namespace corvantis
