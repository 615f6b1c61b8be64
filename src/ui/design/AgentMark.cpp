/*
 * Draws small brand marks as fixed-size widgets. An agent's name is mapped to a vendor, the vendor
 * to an outline and a colour, and AgentMark::paint() puts the two together, for the widget itself
 * or for another painter. Outlines are parsed from SVG path text on first use and then shared,
 * while colours are resolved for light or dark at each paint. Dimming is plain opacity, which an
 * animator can carry from one state to the other. The last mark is a bitmap with a drawn letter as
 * its fallback.
 */
#include "ui/design/AgentMark.h"

#include "ui/design/OV.h"
#include "ui/design/SVGPath.h"
#include "ui/kit/ViewEnvironment.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {

// In-house marks drawn in a 24-unit box: a radiating starburst, a ringed knot, a faceted cube.
const char* const kClaude =
    "m11.41 9.47L11.51 1.01h0.99L12.59 9.47c-0.24 1.01 -0.14 1.04 0.16 0.04L16.24 3.83l0.72 0.41L13.78 10.1c-0.71 0.76 -0.64 0.83 0.12 0.12L21.27 6.08l0.49 0.86L14.49 11.25c-1 0.3 -0.97 0.4 0.04 0.16L21.19 11.59v0.83L14.53 12.59c-1.01 -0.24 -1.04 -0.14 -0.04 0.16L21.76 17.07l-0.49 0.86L13.9 13.78c-0.76 -0.71 -0.83 -0.64 -0.12 0.12L16.95 19.75l-0.72 0.41L12.75 14.49c-0.3 -1 -0.4 -0.97 -0.16 0.04L12.49 22.99h-0.99L11.41 14.53c0.24 -1.01 0.14 -1.04 -0.16 -0.04L7.76 20.17l-0.72 -0.41L10.22 13.9c0.71 -0.76 0.64 -0.83 -0.12 -0.12L2.73 17.92l-0.49 -0.86L9.51 12.75c1 -0.3 0.97 -0.4 -0.04 -0.16L2.81 12.41v-0.83L9.47 11.41c1.01 0.24 1.04 0.14 0.04 -0.16L2.24 6.93l0.49 -0.86L10.1 10.22c0.76 0.71 0.83 0.64 0.12 -0.12L7.05 4.25l0.72 -0.41L11.25 9.51c0.3 1 0.4 0.97 0.16 -0.04Z";
// Direction matters here: the outer circle runs clockwise and the inner one counter-clockwise, so
// under the winding fill they cancel to 0 and leave a hole, in which the clockwise hexagon counts
// 1 and is filled again. The last piece starts with a relative move from the start of the closed
// hexagon, 12 + 3.3 and 8.2 - 1.9, so it must stay behind it.
const char* const kOpenAI =
    "M12 1.5A10.5 10.5 0 0 1 22.5 12A10.5 10.5 0 0 1 1.5 12A10.5 10.5 0 0 1 12 1.5z"
    "M12 5a7 7 0 0 0 -7 7a7 7 0 0 0 14 0a7 7 0 0 0 -7 -7z"
    "M12 8.2L15.3 10.1V13.9L12 15.8L8.7 13.9V10.1z"
    "m3.3 -1.9l2.4 -1.4v2.8l-2.4 1.4z";
// Same scheme: the triangle runs against the outer hexagon and cuts a hole, and the dot runs with
// the hexagon and is filled.
const char* const kCursor =
    "M12 2L20.7 7V17L12 22L3.3 17V7Z"
    "M5.3 8.15L12 19.7L18.7 8.15h-13.4z"
    "M12 10.8c0.83 0 1.5 0.67 1.5 1.5a1.5 1.5 0 0 1 -3 0c0 -0.83 0.67 -1.5 1.5 -1.5z";
// The apple and its leaf, in a 384 by 512 box.
const char* const kApple =
    "M192 150C230 120 300 110 340 160C360 190 360 230 350 250C310 270 305 350 360 380"
    "C340 440 290 500 250 500C225 500 215 485 192 485C169 485 159 500 134 500"
    "C80 500 30 400 30 300C30 190 100 130 160 140C175 142 185 148 192 150Z"
    "M200 120C200 80 230 40 275 30C280 70 250 115 200 120Z";

} // namespace

namespace AgentVendors {

// Matches the whole name, ignoring case. The short "claude" that fromBy() takes gives nullopt
// here, and "claude code" gives nullopt there.
std::optional<AgentVendor> fromAgent(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("claude code") || n == QLatin1String("claude desktop"))
        return AgentVendor::claude;
    if (n == QLatin1String("codex"))
        return AgentVendor::openai;
    if (n == QLatin1String("cursor"))
        return AgentVendor::cursor;
    return std::nullopt;
}

std::optional<AgentVendor> fromBy(const QString& by)
{
    const QString n = by.toLower();
    if (n == QLatin1String("claude"))
        return AgentVendor::claude;
    if (n == QLatin1String("codex"))
        return AgentVendor::openai;
    if (n == QLatin1String("cursor"))
        return AgentVendor::cursor;
    return std::nullopt;
}

const QPainterPath& path(AgentVendor vendor)
{
    // Function statics are parsed once, on the first call, and live until the program ends, so the
    // returned reference stays valid.
    static const QPainterPath claude = SVGPath::parse(QString::fromLatin1(kClaude));
    static const QPainterPath openai = SVGPath::parse(QString::fromLatin1(kOpenAI));
    static const QPainterPath cursor = SVGPath::parse(QString::fromLatin1(kCursor));
    switch (vendor) {
    case AgentVendor::claude: return claude;
    case AgentVendor::openai: return openai;
    case AgentVendor::cursor: return cursor;
    }
    // Reached only for a value that no case names; the reference returned must still refer to
    // something.
    return claude;
}

const Color& fill(AgentVendor vendor)
{
    return vendor == AgentVendor::claude ? OV::vendorClaude() : OV::vendorMono();
}

} // namespace AgentVendors

namespace {
constexpr double kDimmedOpacity = 0.35;
}

AgentMark::AgentMark(AgentVendor vendor, double size, bool dimmed, QWidget* parent)
    : QWidget(parent), m_vendor(vendor), m_size(size), m_dimmed(dimmed)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

AgentMark::~AgentMark() = default;

void AgentMark::animateDimmed(bool dimmed, const MotionCurve& curve)
{
    if (dimmed == m_dimmed)
        return;
    // The new state is recorded at once; the animator only covers the way there.
    m_dimmed = dimmed;
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible()) {
        // An existing animator must follow the jump, or the next animation would start from a
        // stale value.
        if (m_brightness)
            m_brightness->jumpTo(dimmed ? 0 : 1);
        update();
        return;
    }
    if (!m_brightness) {
        // Starts at the state being left: when dimming it begins at 1 and runs to 0.
        m_brightness = std::make_unique<Animator>(dimmed ? 1 : 0, this);
        connect(m_brightness.get(), &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_brightness->animateTo(dimmed ? 0 : 1, curve);
}

double AgentMark::shownOpacity() const
{
    const double bright = m_brightness && m_brightness->isRunning() ? std::clamp(m_brightness->value(), 0.0, 1.0)
                                                                     : (m_dimmed ? 0.0 : 1.0);
    return kDimmedOpacity + (1 - kDimmedOpacity) * bright;
}

QSize AgentMark::sizeHint() const
{
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void AgentMark::paint(QPainter& p, const QRectF& box, AgentVendor vendor, bool dimmed, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Multiplies instead of replacing, so an opacity the caller has set still counts.
    p.setOpacity(p.opacity() * (dimmed ? kDimmedOpacity : 1.0));
    p.translate(box.topLeft());
    // The shorter side sets the scale and the mark sits at the top left, not centred: a 48 by 36
    // box gives 1.5, a mark 36 units square.
    const double k = std::min(box.width(), box.height()) / 24.0;
    p.scale(k, k);
    // A copy, since the shared outline is const and the fill rule has to be set.
    QPainterPath path = AgentVendors::path(vendor);
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path, AgentVendors::fill(vendor).resolve(dark));
    p.restore();
}

void AgentMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(shownOpacity());
    // Passes false for dimmed because shownOpacity() already includes it; true would dim twice, to
    // 0.35 * 0.35.
    paint(p, QRectF(rect()), m_vendor, false, ViewEnvironment::isDarkFor(this));
}

AppleMark::AppleMark(double size, const Color& ink, QWidget* parent)
    : QWidget(parent), m_size(size), m_ink(ink)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AppleMark::sizeHint() const
{
    const int s = int(std::ceil(m_size));
    return {s, s};
}

const QPainterPath& AppleMark::path()
{
    static const QPainterPath apple = SVGPath::parse(QString::fromLatin1(kApple));
    return apple;
}

// Fits the 384 by 512 outline into the box, centred with its proportions kept. A 24 by 24 box
// gives s = 0.046875, so the mark is 18 wide and 24 high and moves 3 to the right. Points are
// scaled first and then moved, although translate() is called first, so the offset is in box
// units.
QTransform AppleMark::placement(const QSizeF& box)
{
    const double s = std::min(box.width() / 384.0, box.height() / 512.0);
    QTransform t;
    t.translate((box.width() - 384 * s) / 2, (box.height() - 512 * s) / 2);
    t.scale(s, s);
    return t;
}

void AppleMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // true combines this with the painter's present transform instead of replacing it.
    p.setTransform(placement(QSizeF(size())), true);
    QPainterPath logo = path();
    logo.setFillRule(Qt::WindingFill);
    p.fillPath(logo, m_ink.resolve(ViewEnvironment::isDarkFor(this)));
}

GoogleMark::GoogleMark(double size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GoogleMark::sizeHint() const
{
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void GoogleMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // Looked up on every paint: a missing or unreadable image leaves the letter.
    const QImage image(QStringLiteral(":/GoogleMark.png"));
    if (!image.isNull()) {
        // Largest size that fits with proportions kept: a 100 by 50 image in a 20 by 20 widget
        // becomes 20 by 10, placed 5 down.
        QSizeF fit = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2),
                            fit);
        p.drawImage(target, image);
        return;
    }
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setWeight(QFont::DemiBold);
    // QFont needs a pixel size above zero, hence the floor of 1; a size of 16 gives 13.6, rounded
    // to 14.
    font.setPixelSize(std::max(1, int(std::lround(0.85 * m_size))));
    p.setFont(font);
    p.setPen(OV::smoke().resolve(ViewEnvironment::isDarkFor(this)));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("G"));
}

} // namespace corvantis
