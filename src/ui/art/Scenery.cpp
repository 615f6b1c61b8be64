/*
 * Decodes landscape photos into a cache shared by the whole process and paints them, either behind
 * the main window or in a small tile with a clock. Both widgets derive a scenery from the time and
 * the appearance, then cross-fade when it changes. The backdrop names its picture by a
 * "style.scenery" key, which decides when to fade, which cached pixmap fits and whether a picture
 * drawn ahead on the thread pool can be used. Photo access is serialised by one mutex; the
 * widgets' own state belongs to the GUI thread.
 */
#include "ui/art/Scenery.h"

#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Motion.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <thread>

namespace corvantis {

namespace {

// The lock guards both the map and the folder. Photos are keyed by full path, and an entry holding
// no image records a failed decode, so a missing file isn't tried again until the cache is
// cleared.
struct PhotoCache {
    QMutex lock;
    QHash<QString, std::optional<QImage>> photos;
    QString folder;
};

PhotoCache& photoCache()
{
    // Not deleted at exit, so a detached preload still running then finds the lock and the map
    // intact.
    static PhotoCache* cache = new PhotoCache();
    return *cache;
}

QColor fixedRgba(int r, int g, int b, double alpha)
{
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

QString SceneryImage::resourcePath(Scenery scenery)
{
    const QString name = QStringLiteral("scenery-") + toText(scenery) + QStringLiteral(".jpg");
    // Takes the cache's lock for the folder and releases it on return. The mutex isn't recursive,
    // so a caller must not hold it already.
    PhotoCache& cache = photoCache();
    QMutexLocker guard(&cache.lock);
    return cache.folder.isEmpty() ? QStringLiteral(":/corvantis/art/") + name : cache.folder + u'/' + name;
}

std::optional<QImage> SceneryImage::decode(const QString& path)
{
    QImageReader reader(path);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    // Drawn often and never changed: one pixel format that paints without conversion.
    return image.convertToFormat(QImage::Format_RGB32);
}

std::optional<QImage> SceneryImage::image(Scenery scenery)
{
    // Worked out before the lock below is taken: resourcePath() locks the same mutex and would
    // deadlock under it.
    const QString path = resourcePath(scenery);
    PhotoCache& cache = photoCache();
    // Held through the decode, so two callers asking at once decode the photo once.
    QMutexLocker guard(&cache.lock);
    const auto it = cache.photos.constFind(path);
    if (it != cache.photos.constEnd())
        return *it;
    const std::optional<QImage> decoded = decode(path);
    // Stored even when decoding failed. The QImage handed out shares its pixels with the cached
    // one, so returning it copies no photo.
    cache.photos.insert(path, decoded);
    return decoded;
}

void SceneryImage::preload(Scenery scenery)
{
    // The result is dropped here; what counts is the entry that image() leaves in the cache.
    std::thread([scenery] { image(scenery); }).detach();
}

void SceneryImage::overrideFolderForTesting(const QString& folder)
{
    PhotoCache& cache = photoCache();
    QMutexLocker guard(&cache.lock);
    cache.folder = folder;
    // The folder is part of each key, yet the entries are cleared too, so files replaced within
    // the same folder are read afresh.
    cache.photos.clear();
}

QRectF SceneryPhoto::placement(const QSizeF& photo, const QRectF& area, QPointF anchor)
{
    const double w = photo.width();
    const double h = photo.height();
    if (w <= 0 || h <= 0 || area.width() <= 0 || area.height() <= 0)
        return area;
    // The larger ratio covers the area and the excess hangs over, shared out by the anchor: 0
    // lines up the left or top edges, 1 the right or bottom ones. A 1600 by 900 photo in a 400 by
    // 300 area at the origin has ratios 0.25 and 0.333, so it is drawn 533.3 by 300; with anchor x
    // 0.5 its left edge lies at -66.7.
    const double s = std::max(area.width() / w, area.height() / h);
    const QSizeF drawn(w * s, h * s);
    return QRectF(area.left() + anchor.x() * (area.width() - drawn.width()),
                  area.top() + anchor.y() * (area.height() - drawn.height()), drawn.width(),
                  drawn.height());
}

void SceneryPhoto::paint(QPainter& painter, const QImage& photo, const QRectF& area, QPointF anchor)
{
    painter.save();
    // The placed photo usually reaches past the area, so it is cut here. Intersecting keeps a clip
    // the caller has set, such as the tile's rounded corners.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placement(photo.size(), area, anchor), photo);
    painter.restore();
}

const Color& SceneryColors::paperGround()
{
    static const Color c = Color::rail(Tokens::paperGround);
    return c;
}

const Color& SceneryColors::softGround()
{
    static const Color c = Color::rail(Tokens::softGround);
    return c;
}

const Color& SceneryColors::tileWell()
{
    static const Color c = Color::rail(Tokens::softWell);
    return c;
}

QColor SceneryColors::dayShade()
{
    // The shades and the overlay are fixed colours; day or night is chosen by the scenery at the
    // point of use, not by resolve().
    return fixedRgba(30, 34, 20, 0.22);
}

QColor SceneryColors::nightShade()
{
    return fixedRgba(6, 9, 20, 0.42);
}

QColor SceneryColors::nightOverlay()
{
    return fixedRgba(16, 20, 30, 0.45);
}

// --- Backdrop ------------------------------------------------------------------------------------

namespace {

QString backdropKey(AppStyle style, Scenery scenery)
{
    return toText(style) + u'.' + toText(scenery);
}

std::pair<AppStyle, Scenery> parseBackdropKey(const QString& key)
{
    // Splits at the first dot, so a style's text must not contain one. Text that can't be read
    // back falls to horizon or noon.
    const qsizetype dot = key.indexOf(u'.');
    return {appStyleFromText(key.left(dot)).value_or(AppStyle::horizon),
            sceneryFromText(key.mid(dot + 1)).value_or(Scenery::noon)};
}

const TimedCurve& sceneryFade()
{
    // Shared by the backdrop and the tile, so both change landscape at the same pace.
    static const TimedCurve curve{1.2, 0.42, 0, 0.58, 1};
    return curve;
}

} // namespace

SceneryBackdrop::SceneryBackdrop(const QDateTime& now, QWidget* parent) : QWidget(parent), m_now(now)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    connect(&m_fade, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    // Sets the first key; with no earlier picture there is nothing to fade from.
    refreshKey(false);
}

void SceneryBackdrop::setNow(const QDateTime& now)
{
    m_now = now;
    refreshKey(true);
}

QString SceneryBackdrop::pictureKey() const
{
    return m_key;
}

bool SceneryBackdrop::event(QEvent* event)
{
    // Placed into a window: take up that window's style and appearance without a fade.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        refreshKey(false);
    // Must follow refreshKey() above, since the picture drawn ahead is the one m_key names at this
    // moment.
    if (event->type() == QEvent::Show)
        drawAhead();
    return QWidget::event(event);
}

void SceneryBackdrop::drawAhead()
{
    // Scaling the photo to the window is the costliest part of a window's first frame. Between
    // being shown and that frame the window still gets its native counterpart and waits for the
    // display, so the picture is drawn meanwhile on another thread, into an image of the very
    // format a pixmap has here: the same painting on the same pixels.
    if (size().isEmpty() || m_key.isEmpty())
        return;
    const bool dark = ViewEnvironment::isDarkFor(this);
    const qreal dpr = devicePixelRatioF();
    // A picture of the same key, size, pixel ratio and appearance is already cached, so the next
    // paint needs no new one.
    for (const Cache& c : m_cache) {
        if (c.key == m_key && c.size == size() && c.dpr == dpr && c.dark == dark)
            return;
    }
    // The same picture is already on its way, as when the backdrop is hidden and shown again
    // before it has painted.
    if (m_ahead && m_ahead->key == m_key && m_ahead->size == size() && m_ahead->dpr == dpr && m_ahead->dark == dark)
        return;
    const auto [style, scenery] = parseBackdropKey(m_key);
    // Asked for here because QPixmap belongs to the GUI thread; the job gets the format as a plain
    // value.
    const QImage::Format format = QPixmap(1, 1).toImage().format();
    const QSize pixels = size() * dpr;
    const QRectF area(rect());
    // std::promise can only be moved, so a shared pointer lets the job's lambda be copied.
    // Replacing an older Ahead doesn't wait for its job, which simply fulfils a promise nobody
    // reads.
    auto promise = std::make_shared<std::promise<QImage>>();
    m_ahead = Ahead{m_key, size(), dpr, dark, promise->get_future().share()};
    // On the shared pool, which the application waits for when it ends: a backdrop gone before
    // its first paint leaves the drawing to finish alone, never to outlive the painting system.
    QThreadPool::globalInstance()->start([promise, pixels, format, dpr, area, style = style, scenery = scenery, dark] {
        // The job works on captured values and leaves the widget's members alone, so it doesn't
        // matter whether the widget still exists. The image starts uninitialised; paintPicture()
        // fills the whole area first.
        QImage picture(pixels, format);
        picture.setDevicePixelRatio(dpr);
        {
            // The inner scope ends the painter before the image is moved into the promise.
            QPainter p(&picture);
            paintPicture(p, area, style, scenery, dark);
        }
        promise->set_value(std::move(picture));
    });
}

void SceneryBackdrop::refreshKey(bool animate)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    const QString key = backdropKey(appStyleOf(this), sceneryAt(m_now, dark));
    // An unchanged key returns early, which leaves a running fade undisturbed; paintEvent() calls
    // this on each paint.
    if (key == m_key)
        return;
    const QString before = m_key;
    m_key = key;
    if (!animate || before.isEmpty() || ViewEnvironment::reduceMotionFor(this)) {
        m_previousKey.clear();
        m_fade.jumpTo(1);
        update();
        return;
    }
    // A change in mid-fade starts again from the picture that was fading in; the one beneath it is
    // dropped.
    m_previousKey = before;
    m_fade.jumpTo(0);
    // From "window.noon" to "window.night" the timed scenery fade runs; from "horizon.noon" to
    // "window.noon" the glide spring does.
    const bool styleChanged = parseBackdropKey(before).first != parseBackdropKey(key).first;
    if (styleChanged)
        m_fade.animateTo(1, Motion::glide());
    else
        m_fade.animateTo(1, sceneryFade());
    update();
}

void SceneryBackdrop::paintPicture(QPainter& p, const QRectF& rect, AppStyle style, Scenery scenery,
                                   bool dark)
{
    // Fills the whole rectangle before anything else, which callers rely on because they pass
    // uncleared pixels. Soft needs no more than this, and a missing photo leaves the same plain
    // ground. The function is static and may run on a pool thread, so it must not touch widgets or
    // pixmaps.
    p.fillRect(rect, (style == AppStyle::soft ? SceneryColors::softGround() : SceneryColors::paperGround())
                         .resolve(dark));
    if (style == AppStyle::soft)
        return;
    const auto photo = SceneryImage::image(scenery);
    if (!photo)
        return;
    const bool night = scenery == Scenery::night;
    if (style == AppStyle::horizon) {
        const QRectF band(rect.left(), rect.top(), rect.width(), 236);
        // The band gets a layer of its own because the mask below erases by alpha; applied to the
        // target it would erase the ground as well. At pixel ratio 2 a window 1000 wide needs a
        // layer of 2000 by 472 pixels.
        QImage layer(band.size().toSize() * p.device()->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(p.device()->devicePixelRatioF());
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            const QRectF local(0, 0, band.width(), band.height());
            SceneryPhoto::paint(lp, *photo, local, QPointF(0.5, night ? 0.22 : 0.38));
            if (night) {
                QLinearGradient overlay(0, 0, 0, local.height());
                overlay.setColorAt(0, SceneryColors::nightOverlay());
                // The night tint holds its strength for the first 106 of the band's 236 points,
                // then thins out to nothing at the bottom.
                overlay.setColorAt(0.45, SceneryColors::nightOverlay());
                QColor clear = SceneryColors::nightOverlay();
                clear.setAlpha(0);
                overlay.setColorAt(1, clear);
                lp.fillRect(local, overlay);
            }
            // The landscape melts into the paper below it.
            lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            // With DestinationIn the mask's alpha alone counts: the photo stays whole down to
            // about 146 points and is gone at 236.
            QLinearGradient mask(0, 0, 0, local.height());
            mask.setColorAt(0, Qt::black);
            mask.setColorAt(0.62, Qt::black);
            mask.setColorAt(1, Qt::transparent);
            lp.fillRect(local, mask);
        }
        p.drawImage(band.topLeft(), layer);
        return;
    }
    SceneryPhoto::paint(p, *photo, rect, QPointF(0.5, 0.4));
    QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
    const QColor foot = night ? SceneryColors::nightShade() : SceneryColors::dayShade();
    QColor clear = foot;
    clear.setAlpha(0);
    shade.setColorAt(0, clear);
    // The top 30 percent stays unshaded. In a window 700 high the shade starts at 210 and reaches
    // half of its full alpha at 455.
    shade.setColorAt(0.3, clear);
    shade.setColorAt(1, foot);
    p.fillRect(rect, shade);
}

QPixmap SceneryBackdrop::cached(AppStyle style, Scenery scenery, bool dark)
{
    const QString key = backdropKey(style, scenery);
    const qreal dpr = devicePixelRatioF();
    for (Cache& c : m_cache) {
        if (c.key == key && c.size == size() && c.dpr == dpr && c.dark == dark)
            return c.pixmap;
    }
    // Scaling the photo is the costly part of a paint, so the two pictures of a cross-fade are
    // kept; a new one takes the slot of its own stale copy, else one no fade needs.
    auto inUse = [this](const Cache& c) { return c.key == m_key || c.key == m_previousKey; };
    int slot = 0;
    // With "window.noon" in slot 0 and a fade to "window.night" starting, slot 0 is in use as the
    // previous picture, so the new one goes to slot 1. When neither slot is needed, slot 0 is
    // taken.
    if (m_cache[1].key == key)
        slot = 1;
    else if (m_cache[0].key != key && inUse(m_cache[0]) && !inUse(m_cache[1]))
        slot = 1;
    QPixmap pixmap;
    // Set when a picture is built, so a cache hit above leaves the earlier answer standing.
    m_drewAhead = m_ahead && m_ahead->key == key && m_ahead->size == size() && m_ahead->dpr == dpr
                  && m_ahead->dark == dark;
    if (m_drewAhead) {
        // Still being drawn: waiting costs less than drawing it again.
        pixmap = QPixmap::fromImage(m_ahead->picture.get());
        pixmap.setDevicePixelRatio(dpr);
        m_ahead.reset();
    } else {
        pixmap = QPixmap(size() * dpr);
        pixmap.setDevicePixelRatio(dpr);
        QPainter p(&pixmap);
        paintPicture(p, QRectF(rect()), style, scenery, dark);
    }
    m_cache[slot] = Cache{key, size(), dpr, dark, pixmap};
    return pixmap;
}

void SceneryBackdrop::paintEvent(QPaintEvent*)
{
    // Catches a change of style or appearance that came without setNow(). It may start a fade, so
    // the key and the fade are read after it.
    refreshKey(true);
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainter p(this);
    const auto [style, scenery] = parseBackdropKey(m_key);
    // Clamped because a spring can pass 1.
    const double fade = m_previousKey.isEmpty() ? 1.0 : std::clamp(m_fade.value(), 0.0, 1.0);
    if (fade < 1) {
        const auto [oldStyle, oldScenery] = parseBackdropKey(m_previousKey);
        // The old picture is laid down at full strength and the new one over it, so a fade of 0.25
        // shows 75 percent old and 25 percent new.
        p.drawPixmap(0, 0, cached(oldStyle, oldScenery, dark));
        p.setOpacity(fade);
    }
    p.drawPixmap(0, 0, cached(style, scenery, dark));
    // Waits for the animation to stop: a spring that has passed 1 may dip below it again and would
    // still need the old picture. Clearing the key also frees that picture's slot.
    if (fade >= 1 && !m_previousKey.isEmpty() && !m_fade.isRunning())
        m_previousKey.clear();
}

// --- Tile -----------------------------------------------------------------------------------------

SceneryTile::SceneryTile(const QDateTime& now, QWidget* parent) : QWidget(parent), m_now(now)
{
    Surface::apply(this, SurfaceRole::floating, 20.0);
    setAccessibleName(QStringLiteral("Outside"));
    setAccessibleDescription(clockText());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Set directly instead of through follow(), so the first landscape appears without a fade.
    m_shown = sceneryAt(now, ViewEnvironment::isDarkFor(this));
    connect(&m_fade, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_fade, &Animator::finished, this, [this] { m_before.reset(); });
}

void SceneryTile::setNow(const QDateTime& now)
{
    m_now = now;
    setAccessibleDescription(clockText());
    follow(sceneryAt(m_now, ViewEnvironment::isDarkFor(this)));
    // Needed even when the landscape stays the same, because the clock text has changed.
    update();
}

void SceneryTile::follow(Scenery scenery)
{
    if (scenery == m_shown)
        return;
    // A new landscape fades in over the old one as the backdrop's does; off screen or under
    // reduced motion it is simply there.
    if (!isVisible() || ViewEnvironment::reduceMotionFor(this)) {
        m_shown = scenery;
        m_before.reset();
        m_fade.jumpTo(1);
        return;
    }
    // A change during a fade makes the landscape that was coming in the old one and starts from 0
    // again.
    m_before = m_shown;
    m_shown = scenery;
    m_fade.jumpTo(0);
    m_fade.animateTo(1, sceneryFade());
}

QString SceneryTile::clockText() const
{
    // The C locale keeps the digits and the form the same for all users, as in "07:05".
    return QLocale::c().toString(m_now.toLocalTime().time(), QStringLiteral("HH:mm"));
}

QSize SceneryTile::sizeHint() const
{
    const QFontMetricsF fm(Typeface::system(12, QFont::Medium));
    // Adds up the spacings paintEvent() uses: 148 points plus the text's height, so a 14.5 point
    // line gives 163. The width of 192 equals the rail's 216 less 12 on either side.
    return QSize(192, int(std::ceil(8 + 118 + 8 + 2 + fm.height() + 4 + 8)));
}

void SceneryTile::paintEvent(QPaintEvent*)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF photoArea(8, 8, width() - 16, 118);
    QPainterPath clip;
    clip.addRoundedRect(photoArea, 14, 14);
    p.save();
    p.setClipPath(clip);
    p.fillRect(photoArea, SceneryColors::tileWell().resolve(dark));
    // The appearance may have turned the landscape to night since the last paint.
    follow(sceneryAt(m_now, dark));
    const double fade = std::clamp(m_fade.value(), 0.0, 1.0);
    if (m_before && fade < 1) {
        if (const auto photo = SceneryImage::image(*m_before)) {
            // The old landscape fades out while the new one fades in: at 0.5 the new one covers
            // half, and the old one and the well make up a quarter each. A photo that can't be
            // loaded leaves the well visible.
            p.setOpacity(1 - fade);
            SceneryPhoto::paint(p, *photo, photoArea, QPointF(0.5, 0.45));
        }
    }
    if (const auto photo = SceneryImage::image(m_shown)) {
        p.setOpacity(m_before ? fade : 1);
        SceneryPhoto::paint(p, *photo, photoArea, QPointF(0.5, 0.45));
    }
    p.setOpacity(1);
    p.restore();

    // The photo ends at 126, so the caption starts at 136 and is the tile's height less 148, just
    // the text height that sizeHint() allowed for. Label and clock share this rectangle, aligned
    // left and right.
    const QRectF caption(8 + 6, photoArea.bottom() + 8 + 2, width() - 16 - 12,
                         height() - photoArea.bottom() - 8 - 2 - 4 - 8);
    p.setPen(OV::smoke().resolve(dark));
    p.setFont(Typeface::system(12, QFont::Medium));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Outside"));
    p.setFont(Typeface::monospaced(12, QFont::Medium));
    p.drawText(caption, Qt::AlignRight | Qt::AlignVCenter, clockText());
}

} // namespace corvantis
