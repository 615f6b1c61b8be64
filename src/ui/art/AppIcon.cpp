#include "ui/art/AppIcon.h"

#include <QImageReader>
#include <QPixmap>
#include <future>
#include <mutex>
#include <optional>

namespace corvantis {

namespace {

struct PreloadedIcon {
    std::mutex lock;
    std::optional<std::future<QImage>> image;
};

PreloadedIcon& preloadedIcon()
{
    static auto* p = new PreloadedIcon();
    return *p;
}

} // namespace

QString AppIcon::resourcePath()
{
    return QStringLiteral(":/corvantis/art/corvantis.png");
}

void AppIcon::preload()
{
    PreloadedIcon& p = preloadedIcon();
    std::lock_guard guard(p.lock);
    if (p.image)
        return;
    p.image = std::async(std::launch::async, [] {
        QImage image = QImageReader(resourcePath()).read();
        // The format a pixmap keeps a picture with alpha in, so taking it over converts nothing.
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
}

QIcon AppIcon::icon()
{
    std::optional<QImage> preloaded;
    {
        PreloadedIcon& p = preloadedIcon();
        std::lock_guard guard(p.lock);
        if (p.image && p.image->valid())
            preloaded = p.image->get(); // taken over once
    }
    if (preloaded && !preloaded->isNull())
        return QIcon(QPixmap::fromImage(std::move(*preloaded)));
    return QIcon(resourcePath());
}

} // namespace corvantis
