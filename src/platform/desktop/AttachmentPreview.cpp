#include "platform/desktop/AttachmentPreview.h"

#include "store/AttachmentService.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace corvantis::platform::AttachmentPreview {
namespace {

QString lastComponent(const QString& relativePath)
{
    return relativePath.section(u'/', -1);
}

// Drawn once when the theme offers nothing, so a gallery cell never shows an empty square.
QIcon plainDocumentIcon()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(110, 110, 110), 2));
    painter.setBrush(QColor(245, 245, 245));
    const QPolygonF sheet({{14, 6}, {40, 6}, {50, 16}, {50, 58}, {14, 58}});
    painter.drawPolygon(sheet);
    painter.drawPolyline(QPolygonF({{40, 6}, {40, 16}, {50, 16}}));
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

bool hasImageExtension(const QString& fileName)
{
    static const QStringList extensions{"png", "jpg", "jpeg", "gif", "heic", "heif", "webp", "bmp", "tiff", "tif"};
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot >= 0 && extensions.contains(fileName.mid(dot + 1).toLower());
}

std::optional<QImage> thumbnail(const Attachment& attachment, qreal maxSide, const QString& home)
{
    // A zero, negative or NaN side would ask for an empty picture.
    if (!(maxSide > 0) || !hasImageExtension(lastComponent(attachment.relativePath)))
        return std::nullopt;
    const auto path = AttachmentService::resolve(attachment, home);
    if (!path)
        return std::nullopt;

    QImageReader reader(*path);
    reader.setAutoTransform(true);
    // The size is the stored one, before any turn; the longer side is the same either way.
    const QSize size = reader.size();
    if (size.width() > 0 && size.height() > 0) {
        const qreal scale = maxSide / qMax(size.width(), size.height());
        // The decoder scales while reading, so a large photo is never held at full size.
        if (scale < 1)
            reader.setScaledSize(QSize(qMax(1, qRound(size.width() * scale)), qMax(1, qRound(size.height() * scale))));
        QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        return image;
    }

    // A format that does not tell its size up front: read it whole, then scale.
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() <= 0 || image.height() <= 0)
        return image;
    const qreal scale = maxSide / qMax(image.width(), image.height());
    if (scale >= 1)
        return image;
    if (image.width() >= image.height())
        return image.scaledToWidth(qMax(1, qRound(image.width() * scale)), Qt::SmoothTransformation);
    return image.scaledToHeight(qMax(1, qRound(image.height() * scale)), Qt::SmoothTransformation);
}

QIcon fileIcon(const Attachment& attachment, const QString& home)
{
    const QMimeDatabase mimes;
    // Only an approved file is read to tell its kind; anything else is judged by its name.
    const auto path = AttachmentService::resolve(attachment, home);
    const QMimeType mime = path ? mimes.mimeTypeForFile(*path)
                                : mimes.mimeTypeForFile(lastComponent(attachment.relativePath),
                                                        QMimeDatabase::MatchExtension);
    for (const QString& name : {mime.iconName(), mime.genericIconName(), QStringLiteral("text-x-generic")}) {
        if (name.isEmpty())
            continue;
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull())
            return themed;
    }
    return plainDocumentIcon();
}

} // namespace corvantis::platform::AttachmentPreview
