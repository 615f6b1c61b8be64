/*
 * Serves attachment thumbnails without decoding them on the calling thread. A request answers at
 * once from the kept pictures or the remembered failures; otherwise it starts a load on the global
 * thread pool and answers pending. The result is queued back to the cache's own thread, which
 * files it and emits ready with the key, so a view can ask again.
 */
#include "ui/task/ThumbnailCache.h"

#include "platform/desktop/AttachmentPreview.h"
#include "store/AttachmentService.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace corvantis {

namespace {
// The side a gallery tile asks for: the largest tile at twice the pixel density.
constexpr qreal kMaxSide = 320;
} // namespace

ThumbnailCache& ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

// Time and size are part of the key, so a file changed on disk is loaded anew instead of answering
// with its old picture or failure.
QString ThumbnailCache::keyOf(const QString& path, qint64 modified, qint64 size)
{
    return QStringLiteral("%1|%2|%3").arg(path).arg(modified).arg(size);
}

// Loads under way stay pending and still file their results afterwards.
void ThumbnailCache::clear()
{
    m_pictures.clear();
    m_none.clear();
}

ThumbnailCache::Entry ThumbnailCache::request(const Attachment& attachment, const QString& home)
{
    const auto path = AttachmentService::resolve(attachment, home);
    if (!path || !platform::AttachmentPreview::hasImageExtension(*path))
        return {State::none, {}};
    const QFileInfo info(*path);
    const QString key = keyOf(*path, info.lastModified().toMSecsSinceEpoch(), info.size());
    if (const QImage* image = m_pictures.object(key))
        return {State::picture, *image};
    if (m_none.contains(key))
        return {State::none, {}};
    if (!m_pending.contains(key)) {
        m_pending.insert(key, true);
        ++m_started;
        QPointer<ThumbnailCache> self(this);
        QThreadPool::globalInstance()->start([self, attachment, home, key] {
            const std::optional<QImage> image = platform::AttachmentPreview::thumbnail(attachment, kMaxSide, home);
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, key, image] {
                    if (!self)
                        return;
                    self->m_pending.remove(key);
                    // The picture's byte count is its cost in the cache, capped at 1 << 30 so that
                    // it fits an int.
                    if (image && !image->isNull())
                        self->m_pictures.insert(key, new QImage(*image), int(qMin<qsizetype>(image->sizeInBytes(), 1 << 30)));
                    else
                        self->m_none.insert(key, true);
                    emit self->ready(key);
                },
                Qt::QueuedConnection);
        });
    }
    return {State::pending, {}};
}

} // namespace corvantis
