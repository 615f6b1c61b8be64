#pragma once

#include "vault/Attachment.h"

#include <QCache>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace corvantis::platform {

// The attachment gallery's thumbnails, decoded and scaled off the main thread and kept by file,
// modification time and size, so painting a cell (hover included) never reads an image: it
// shows what is ready, or the file's icon while a decode runs, and repaints on `ready`.
class AttachmentThumbnails : public QObject {
    Q_OBJECT
public:
    // How a picture is made from the file; the gallery's own is AttachmentPreview::thumbnail.
    using Decoder = std::function<std::optional<QImage>(const Attachment&, qreal maxSide, const QString& home)>;

    // `home` empty: the user's home folder. At most `cacheKiB` of pictures are kept.
    explicit AttachmentThumbnails(QString home = {}, Decoder decoder = {}, int cacheKiB = 64 * 1024,
                                  QObject* parent = nullptr);
    // Waits for the decodes in flight; none reports after this.
    ~AttachmentThumbnails() override;

    struct Thumbnail {
        enum class State { pending, ready, none };
        State state = State::none;
        QImage image; // when ready
    };
    // The thumbnail of the file as it is now. Pending starts a decode unless one runs; a file
    // that is no image, is missing, refused or unreadable has none (the gallery shows its icon).
    Thumbnail thumbnail(const Attachment& attachment, qreal maxSide);

signals:
    // A decode finished for the attachment: ask again to get its thumbnail.
    void ready(const corvantis::Attachment& attachment);

private:
    struct Key {
        QString path;
        qint64 modified = 0;
        qint64 size = 0;
        int side = 0;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& k, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, k.path, k.modified, k.size, k.side);
        }
    };
    void finished(const Key& key, const Attachment& attachment, const std::optional<QImage>& image);

    QString m_home;
    Decoder m_decoder;
    QCache<Key, QImage> m_images; // a null image: the file has none
    QSet<Key> m_running;
    QThreadPool m_pool;
};

} // namespace corvantis::platform
