#include "ui/art/LaunchSplash.h"

#include "ui/art/Scenery.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/kit/Blur.h"
#include "util/Clock.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/ViewEnvironment.h"

#include <QImageReader>
#include <QMouseEvent>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvantis {

namespace {

QString& framesFolder()
{
    static QString folder;
    return folder;
}

std::optional<QImage> readFrame(const QString& name)
{
    const QString base = framesFolder().isEmpty() ? QStringLiteral(":/corvantis/art") : framesFolder();
    QImageReader reader(base + u'/' + name + QStringLiteral(".png"));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    // Kept as decoded: converting each frame would cost as much again as reading it.
    return image;
}

// One appearance's set: the empty frame, then frames 0, 1, ... up to the first gap.
std::optional<std::vector<QImage>> readSet(const QString& set)
{
    const auto empty = readFrame(QStringLiteral("launch-") + set + QStringLiteral("-empty"));
    if (!empty)
        return std::nullopt;
    std::vector<QImage> frames{*empty};
    for (int n = 0;; ++n) {
        const auto frame = readFrame(QStringLiteral("launch-%1-%2").arg(set).arg(n));
        if (!frame)
            break;
        frames.push_back(*frame);
    }
    if (frames.size() < 2)
        return std::nullopt;
    return frames;
}

double clampUnit(double v)
{
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

bool& gatePlayed()
{
    static bool played = false;
    return played;
}

} // namespace

namespace {
struct Preloaded {
    std::mutex lock;
    std::optional<std::future<std::optional<LaunchFrames>>> frames;
    // Whether the preload may read now; it waits for this a moment at most.
    std::mutex gateLock;
    std::condition_variable gateOpened;
    bool gateOpen = false;
};
Preloaded& preloaded()
{
    static Preloaded* p = new Preloaded();
    return *p;
}
std::optional<LaunchFrames> readFrames();
} // namespace

void LaunchFrames::preload()
{
    Preloaded& p = preloaded();
    std::lock_guard guard(p.lock);
    if (!p.frames) {
        p.frames = std::async(std::launch::async, [&p] {
            {
                std::unique_lock gate(p.gateLock);
                p.gateOpened.wait_for(gate, std::chrono::milliseconds(300), [&p] { return p.gateOpen; });
            }
            return readFrames();
        });
    }
}

void LaunchFrames::readPreloadedNow()
{
    Preloaded& p = preloaded();
    {
        std::lock_guard gate(p.gateLock);
        p.gateOpen = true;
    }
    p.gateOpened.notify_all();
}

bool LaunchFrames::preloading()
{
    Preloaded& p = preloaded();
    std::lock_guard guard(p.lock);
    return p.frames && p.frames->valid()
           && p.frames->wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void LaunchFrames::dropPreloaded()
{
    readPreloadedNow();
    Preloaded& p = preloaded();
    std::lock_guard guard(p.lock);
    if (p.frames && p.frames->valid())
        p.frames->get();
    p.frames.reset();
}

std::optional<LaunchFrames> LaunchFrames::load()
{
    {
        // Wanted now: the preload does not wait any longer.
        readPreloadedNow();
        Preloaded& p = preloaded();
        std::lock_guard guard(p.lock);
        if (p.frames && p.frames->valid())
            return p.frames->get(); // taken over once; the future is spent afterwards
    }
    return readFrames();
}

namespace {
std::optional<LaunchFrames> readFrames()
{
    auto light = readSet(QStringLiteral("light"));
    if (!light)
        return std::nullopt;
    auto dark = readSet(QStringLiteral("dark"));
    if (!dark || dark->size() != light->size())
        return std::nullopt;
    return LaunchFrames::fromSets(std::move(*light), std::move(*dark));
}
} // namespace

LaunchFrames LaunchFrames::fromSets(std::vector<QImage> light, std::vector<QImage> dark)
{
    LaunchFrames frames;
    frames.m_light = std::move(light);
    frames.m_dark = std::move(dark);
    return frames;
}

void LaunchFrames::overrideFolderForTesting(const QString& folder)
{
    framesFolder() = folder;
}

const QImage& LaunchFrames::image(int frame, bool dark) const
{
    const auto& set = dark ? m_dark : m_light;
    if (frame < 0)
        return set.front();
    return set[std::size_t(std::clamp(frame, 0, last()) + 1)];
}

double LaunchTimeline::easeInOutCubic(double p)
{
    return p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
}

double LaunchTimeline::lastAt(int last)
{
    return leadIn + last * frameStep;
}

double LaunchTimeline::endAt(int last)
{
    return lastAt(last) + 0.92;
}

int LaunchTimeline::frame(double t, int last)
{
    if (std::isnan(t) || t < leadIn)
        return -1;
    return std::min(last, int(std::floor((t - leadIn) / frameStep)));
}

double LaunchTimeline::leave(double t, int last)
{
    const double p = (t - (lastAt(last) + 0.36)) / 0.56;
    if (std::isnan(p) || p < 0)
        return 0;
    if (p >= 1)
        return 1;
    return easeInOutCubic(p);
}

LaunchTimeline::Scene LaunchTimeline::scene(double t, int last, const QSizeF& area,
                                            const std::optional<QRectF>& target)
{
    Scene s;
    s.frame = frame(t, last);
    const double L = leave(t, last);
    const double at = lastAt(last);
    const QPointF start(area.width() / 2, area.height() / 2 - 12);
    const QPointF end = target ? target->center() : start;
    const double endScale = target ? target->width() / markSide : 0.6;
    const double c = clampUnit(t / 0.3);
    const double pop = 1 - std::pow(1 - c, 3);
    const double sheen = clampUnit((t - (at + 0.06)) / 0.46);
    double fade = 1;
    if (t >= at + 0.82)
        fade = std::max(0.0, 1 - (t - (at + 0.82)) / 0.1);
    s.veilOpacity = 1 - L;
    s.scale = (0.94 + 0.06 * pop) * (1 - L) + endScale * L;
    s.centre = start + L * (end - start);
    s.opacity = (target ? 1.0 : 1 - L) * pop * fade;
    s.sheenShown = sheen > 0 && sheen < 1;
    s.sheenShift = (easeInOutCubic(sheen) * 1.4 - 0.7) * markSide;
    return s;
}

bool LaunchGate::played()
{
    return gatePlayed();
}

void LaunchGate::setPlayed(bool played)
{
    gatePlayed() = played;
}

// --- The view ----------------------------------------------------------------------------------

LaunchSplash::LaunchSplash(std::optional<QRectF> target, QWidget* parent) : QWidget(parent), m_target(target)
{
    setAccessibleName(QString());
    setAttribute(Qt::WA_NoSystemBackground);
    m_refresh.setInterval(16);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (m_waitingForFrames)
            poll();
        refreshCover();
        update();
    });
    m_end.setSingleShot(true);
    connect(&m_end, &QTimer::timeout, this, &LaunchSplash::finish);
}

LaunchSplash::~LaunchSplash() = default;

void LaunchSplash::setTarget(std::optional<QRectF> target)
{
    m_target = target;
    update();
}

std::optional<double> LaunchSplash::frozenAt()
    const
{
    const auto value = DebugLaunch::value(QStringLiteral("-cv-launch-at"));
    if (!value)
        return std::nullopt;
    bool ok = false;
    const double seconds = value->toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

double LaunchSplash::elapsed() const
{
    if (const auto frozen = frozenAt())
        return *frozen;
    return m_started ? MotionClock::now() - m_start : 0;
}

void LaunchSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started || m_finished)
        return;
    m_started = true;
    m_start = MotionClock::now();
    captureBackdrop();
    if (LaunchFrames::preloading()) {
        // The frames are still being read elsewhere. Until the first numbered frame is due the
        // splash shows only its veil (the empty frame), so it starts now and takes them up as
        // soon as they are there.
        m_waitingForFrames = true;
        m_refresh.start();
        refreshCover();
        return;
    }
    takeFrames(LaunchFrames::load());
}

void LaunchSplash::takeFrames(std::optional<LaunchFrames> frames)
{
    m_waitingForFrames = false;
    m_frames = std::move(frames);
    refreshCover();
    if (!m_frames) {
        // Nothing to show: tell the host at once, before anything more is drawn.
        m_refresh.stop();
        QMetaObject::invokeMethod(this, &LaunchSplash::finish, Qt::QueuedConnection);
        return;
    }
    if (frozenAt()) {
        m_refresh.stop();
        update();
        return; // frozen: waits for a click
    }
    m_refresh.start();
    const double left = LaunchTimeline::endAt(m_frames->last()) - (MotionClock::now() - m_start);
    m_end.start(int(std::ceil(std::max(0.0, left) * 1000)));
}

void LaunchSplash::poll()
{
    // The first numbered frame is due: wait for the rest of the reading now.
    if (!LaunchFrames::preloading() || elapsed() >= LaunchTimeline::leadIn)
        takeFrames(LaunchFrames::load());
}

namespace {
// The frosted glass: the window's landscape and ground, drawn small and blurred. Drawing the
// whole window here would hold up the first frame by a full paint; under the tint and the blur
// the landscape is what shows.
QImage drawBackdrop(QSize size, AppStyle style, Scenery scenery, bool dark)
{
    const QSize small = (QSizeF(size) / 4).toSize().expandedTo(QSize(1, 1));
    QImage picture(small, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.scale(double(small.width()) / size.width(), double(small.height()) / size.height());
        SceneryBackdrop::paintPicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), style, scenery, dark);
    }
    // The blur reads past the picture's edges: the edge pixels carried outward keep the glass as
    // dense at its edges as inside, where a blur into nothing would let the window show through.
    constexpr double blur = 6;
    const int reach = blurReach(blur, 1.0);
    QImage padded(small + QSize(2 * reach, 2 * reach), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < padded.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(std::clamp(y - reach, 0, small.height() - 1)));
        auto* to = reinterpret_cast<QRgb*>(padded.scanLine(y));
        for (int x = 0; x < padded.width(); ++x)
            to[x] = from[std::clamp(x - reach, 0, small.width() - 1)];
    }
    blurImage(padded, blur);
    return padded.copy(QRect(QPoint(reach, reach), small));
}

bool opaque(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return !image.isNull();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return false;
        }
    }
    return true;
}

struct BackdropLook {
    QSize size;
    AppStyle style;
    Scenery scenery;
    bool dark;
    bool operator==(const BackdropLook&) const = default;
};

struct PreparedBackdrop {
    std::mutex lock;
    std::optional<BackdropLook> look;
    std::future<QImage> image;
};

PreparedBackdrop& preparedBackdrop()
{
    static PreparedBackdrop* p = new PreparedBackdrop();
    return *p;
}
} // namespace

void LaunchSplash::prepareBackdrop(QSize size, AppStyle style, bool dark)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const BackdropLook look{size, style, sceneryAt(Clock::current().now(), dark), dark};
    PreparedBackdrop& p = preparedBackdrop();
    std::lock_guard guard(p.lock);
    if (p.look == look)
        return;
    p.look = look;
    // A thread of its own, let go of: a backdrop nobody takes is not waited for.
    std::packaged_task<QImage()> draw([look] { return drawBackdrop(look.size, look.style, look.scenery, look.dark); });
    p.image = draw.get_future();
    std::thread(std::move(draw)).detach();
}

void LaunchSplash::captureBackdrop()
{
    if (width() <= 0 || height() <= 0)
        return;
    const bool dark = ViewEnvironment::isDarkFor(this);
    const BackdropLook look{size(), appStyleOf(this), sceneryAt(Clock::current().now(), dark), dark};
    {
        // Taken once, by the splash it was prepared for.
        PreparedBackdrop& p = preparedBackdrop();
        std::lock_guard guard(p.lock);
        const bool fits = p.look == look && p.image.valid();
        std::future<QImage> prepared = std::move(p.image);
        p.look.reset();
        if (fits)
            m_backdrop = prepared.get();
    }
    if (m_backdrop.isNull())
        m_backdrop = drawBackdrop(look.size, look.style, look.scenery, look.dark);
    m_backdropOpaque = opaque(m_backdrop);
}

void LaunchSplash::refreshCover()
{
    // While the veil hides the whole window, the window beneath is not drawn at all: Qt leaves
    // out what an opaque widget covers. Only while the veil is fully there: it leaves a moment
    // ahead of its fading, so no frame of the fade finds the window undrawn.
    bool covers = m_backdropOpaque && !m_finished && (m_frames || m_waitingForFrames) && isVisible();
    if (covers && m_frames)
        covers = LaunchTimeline::scene(elapsed() + 0.1, m_frames->last(), QSizeF(size()), m_target).veilOpacity >= 1;
    if (covers != testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, covers);
        emit coverChanged(covers);
    }
}

const QImage& LaunchSplash::shadowFor(int frame, bool dark)
{
    auto& cache = m_shadows[dark ? 1 : 0];
    const std::size_t slot = std::size_t(frame + 1);
    if (cache.size() <= slot)
        cache.resize(slot + 1);
    if (cache[slot].isNull()) {
        const QImage& source = m_frames->image(frame, dark);
        // The mark's shadow at half resolution: 24-point blur, black at 0.4 (dark) or 0.14.
        const int side = int(LaunchTimeline::markSide / 2);
        const int pad = 40;
        QImage shadow(side + 2 * pad, side + 2 * pad, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter p(&shadow);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(pad, pad, side, side), source);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(shadow.rect(), QColor(0, 0, 0, dark ? 102 : 36));
        }
        blurImage(shadow, 12);
        cache[slot] = shadow;
    }
    return cache[slot];
}

void LaunchSplash::paintVeil(QPainter& p, double opacity, bool dark) const
{
    if (opacity <= 0)
        return;
    p.save();
    p.setOpacity(opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_backdrop.isNull())
        p.drawImage(QRectF(rect()), m_backdrop);
    // The tint over the frosted glass: 0F1218 at 0.55 dark, EFEEE7 at 0.5 light.
    p.fillRect(rect(), dark ? QColor(0x0F, 0x12, 0x18, 140) : QColor(0xEF, 0xEE, 0xE7, 128));
    p.restore();
}

void LaunchSplash::paintEvent(QPaintEvent*)
{
    if (m_finished || (!m_frames && !m_waitingForFrames))
        return;
    using namespace LaunchTimeline;
    const bool dark = ViewEnvironment::isDarkFor(this);
    if (!m_frames) {
        // Still reading the frames: the veil over the empty frame. Once this is on screen the
        // reading may have the core it waited for.
        QPainter p(this);
        paintVeil(p, 1, dark);
        if (!m_veilShown) {
            m_veilShown = true;
            QMetaObject::invokeMethod(this, [] { LaunchFrames::readPreloadedNow(); }, Qt::QueuedConnection);
        }
        return;
    }
    const Scene s = scene(elapsed(), m_frames->last(), QSizeF(size()), m_target);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);

    // Still covering the window (a late tick has not let go yet): the veil stays whole, since
    // nothing beneath was drawn for it to fade onto.
    paintVeil(p, testAttribute(Qt::WA_OpaquePaintEvent) ? 1.0 : s.veilOpacity, dark);
    if (s.opacity <= 0)
        return;

    p.save();
    p.translate(s.centre);
    p.scale(s.scale, s.scale);
    p.setOpacity(s.opacity);
    const QRectF mark(-markSide / 2, -markSide / 2, markSide, markSide);
    const QImage& shadow = shadowFor(s.frame, dark);
    const double pad = 80;
    p.drawImage(QRectF(mark.left() - pad, mark.top() - pad + 18, markSide + 2 * pad, markSide + 2 * pad), shadow);
    const QImage& image = m_frames->image(s.frame, dark);
    p.drawImage(mark, image);
    if (s.sheenShown) {
        // A band of light that shows only where it crosses the mark's central rectangle and
        // only where the mark is opaque.
        const QSizeF band(markSide * 0.4, markSide * 1.6);
        const qreal dpr = devicePixelRatioF();
        QImage light((band * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        light.setDevicePixelRatio(dpr);
        light.fill(Qt::transparent);
        {
            QPainter lp(&light);
            lp.setRenderHint(QPainter::Antialiasing);
            lp.translate(band.width() / 2 + s.sheenShift, band.height() / 2);
            lp.rotate(14);
            const QRectF strip(-band.width() / 2, -band.height() / 2, band.width(), band.height());
            QLinearGradient g(strip.left(), 0, strip.right(), 0);
            const double peak = dark ? 0.18 : 0.45;
            g.setColorAt(0, QColor(255, 255, 255, 0));
            g.setColorAt(0.5, QColor(255, 255, 255, int(255 * peak)));
            g.setColorAt(1, QColor(255, 255, 255, 0));
            lp.fillRect(strip, g);
            lp.resetTransform();
            lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            lp.drawImage(QRectF(QPointF(0, 0), band), image);
        }
        p.drawImage(QPointF(-band.width() / 2, -band.height() / 2), light);
    }
    p.restore();
}

void LaunchSplash::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    finish();
}

void LaunchSplash::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_refresh.stop();
    m_end.stop();
    refreshCover();
    emit finished();
}

} // namespace corvantis
