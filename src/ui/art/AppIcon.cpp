#include "ui/art/AppIcon.h"

#include <QImageReader>
#include <QPixmap>
#include <QThreadPool>
#include <future>
#include <memory>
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
    auto promise = std::make_shared<std::promise<QImage>>();
    p.image = promise->get_future();
    // On the shared pool, which the application waits for when it ends.
    QThreadPool::globalInstance()->start([promise] {
        QImage image = QImageReader(resourcePath()).read();
        // The format a pixmap keeps a picture with alpha in, so taking it over converts nothing.
        promise->set_value(image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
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
