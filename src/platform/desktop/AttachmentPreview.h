#pragma once

#include "vault/Attachment.h"

#include <QIcon>
#include <QImage>
#include <QString>

#include <optional>

// Pictures of attachments for the gallery: a thumbnail for image files and an icon for any file.
// Both read only what the attachment service resolves inside the attachments folder.
namespace corvantis::platform::AttachmentPreview {

// Whether the name's extension marks a file that gets a thumbnail.
bool hasImageExtension(const QString& fileName);

// The image no larger than `maxSide` on its longer side, in proportion and never enlarged; nothing
// for a non-image name, a missing, refused or unreadable file, or a side that is not positive.
// `home` empty: the user's home folder.
std::optional<QImage> thumbnail(const Attachment& attachment, qreal maxSide, const QString& home = {});

// The desktop theme's icon for the file's kind; a plain document icon when the theme has none.
// Never null, also for a missing or refused file (then judged by its name alone).
QIcon fileIcon(const Attachment& attachment, const QString& home = {});

} // namespace corvantis::platform::AttachmentPreview
