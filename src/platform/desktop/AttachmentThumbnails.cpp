#include "platform/desktop/AttachmentThumbnails.h"

#include "platform/desktop/AttachmentPreview.h"
#include "store/AttachmentService.h"

#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace corvantis::platform {

AttachmentThumbnails::AttachmentThumbnails(QString home, Decoder decoder, int cacheKiB, QObject* parent)
    : QObject(parent), m_home(std::move(home)), m_decoder(std::move(decoder))
{
    if (!m_decoder)
        m_decoder = [](const Attachment& a, qreal side, const QString& h) { return AttachmentPreview::thumbnail(a, side, h); };
    m_images.setMaxCost(qMax(1, cacheKiB));
    // Two decoders at a time keep a gallery of photos moving without taking every core.
    m_pool.setMaxThreadCount(2);
}

AttachmentThumbnails::~AttachmentThumbnails()
{
    m_pool.clear();
    m_pool.waitForDone();
}

AttachmentThumbnails::Thumbnail AttachmentThumbnails::thumbnail(const Attachment& attachment, qreal maxSide)
{
    if (!(maxSide > 0) || !AttachmentPreview::hasImageExtension(attachment.relativePath.section(u'/', -1)))
        return {};
    const std::optional<QString> path = AttachmentService::resolve(attachment, m_home);
    if (!path)
        return {};
    // One stat per paint: a file replaced under the same name is decoded afresh.
    const QFileInfo info(*path);
    if (!info.isFile())
        return {};
    const Key key{*path, info.lastModified().toMSecsSinceEpoch(), info.size(), int(std::ceil(maxSide))};
    if (const QImage* image = m_images.object(key)) {
        if (image->isNull())
            return {};
        return Thumbnail{Thumbnail::State::ready, *image};
    }
    if (!m_running.contains(key)) {
        m_running.insert(key);
        QPointer<AttachmentThumbnails> self(this);
        const Decoder decoder = m_decoder;
        const QString home = m_home;
        m_pool.start([self, decoder, home, key, attachment] {
            const std::optional<QImage> image = decoder(attachment, key.side, home);
            // The pool is drained before this object goes, so `self` is alive here; the call
            // is queued to the thread the object lives on.
            QMetaObject::invokeMethod(
                self.data(), [self, key, attachment, image] {
                    if (self)
                        self->finished(key, attachment, image);
                },
                Qt::QueuedConnection);
        });
    }
    return Thumbnail{Thumbnail::State::pending, {}};
}

void AttachmentThumbnails::finished(const Key& key, const Attachment& attachment, const std::optional<QImage>& image)
{
    m_running.remove(key);
    QImage* kept = new QImage(image.value_or(QImage()));
    m_images.insert(key, kept, qMax<qsizetype>(1, kept->sizeInBytes() / 1024));
    emit ready(attachment);
}

} // namespace corvantis::platform
