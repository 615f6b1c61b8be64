/*
 * Shows the app's styles as a row of cards, each with a painted miniature of the main window, a
 * name and a description. Picking a card writes the style to the shared defaults; the change
 * notice then brings the picker to refresh its cards, so the selection follows the stored setting
 * and not the click itself. Miniatures are drawn in two steps, first a set of measures for the
 * given size, then the painting, and each card keeps its last one as a pixmap. The scenery in them
 * follows the time and the appearance.
 */
#include "ui/art/StylePicker.h"

#include "ui/art/EnvironmentFollower.h"
#include "ui/art/Scenery.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/kit/Blur.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace corvantis {

namespace {

// Each array holds red, green, blue and an alpha in hundredths, so {16, 20, 30, 42} is a colour at
// 0.42. The light values come first here, while Color::pair() is handed the dark colour first.
Color miniDynamic(std::array<int, 4> light, std::array<int, 4> dark)
{
    auto make = [](const std::array<int, 4>& c) {
        QColor color(c[0], c[1], c[2]);
        color.setAlphaF(float(c[3] / 100.0));
        return color;
    };
    return Color::pair(make(dark), make(light));
}

double roundAway(double v)
{
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return std::round(v);
}

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A shape's soft shadow: its alpha blurred, tinted and laid down at an offset.
void miniShadow(QPainter& p, const QPainterPath& shape, const QColor& color, double blur, QPointF offset)
{
    // An invisible shadow would still cost a layer and a blur.
    if (color.alpha() == 0)
        return;
    const qreal dpr = p.device()->devicePixelRatioF();
    // Leaves room for the blur to run out before the layer's edge cuts it: a blur of 2 pads the
    // shape by 8 points on each side.
    const double pad = std::ceil(blur * 3 + 2);
    const QRectF bounds = shape.boundingRect().adjusted(-pad, -pad, pad, pad);
    QImage layer((bounds.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        // Moves the shape's top left, padding included, to the layer's origin, so callers can pass
        // shapes in their own coordinates.
        lp.translate(-bounds.topLeft());
        lp.fillPath(shape, color);
    }
    // Runs after the inner painter has ended, since the layer must not be changed while a painter
    // is open on it.
    blurImage(layer, blur);
    p.drawImage(bounds.topLeft() + offset, layer);
}

void miniCapsule(QPainter& p, const QRectF& rect, bool dark)
{
    QColor c = OV::bone().resolve(dark);
    // Scales the colour's own alpha, so a translucent colour stays in proportion.
    c.setAlphaF(c.alphaF() * 0.55f);
    p.fillPath(roundedPath(rect, rect.height() / 2), c);
}

void raisedShape(QPainter& p, const QRectF& rect, double radius, const QColor& fill, double lift, bool dark)
{
    const QPainterPath shape = roundedPath(rect, radius);
    // Light falls from the top left: a highlight is thrown up and left, a darker and slightly
    // wider shadow down and right. A lift of 2 gives blurs of 2 and 2.4 at offsets of (-2, -2) and
    // (2, 2).
    miniShadow(p, shape, Mini::softHighlight().resolve(dark), lift, QPointF(-lift, -lift));
    p.fillPath(shape, fill);
    miniShadow(p, shape, Mini::softLowlight().resolve(dark), 1.2 * lift, QPointF(lift, lift));
    // The second shadow also darkened the shape itself; filling again covers that and leaves the
    // shadow visible outside the edge.
    p.fillPath(shape, fill);
}

void pressedWell(QPainter& p, const QRectF& rect, double radius, bool dark)
{
    const QPainterPath shape = roundedPath(rect, radius);
    p.fillPath(shape, Mini::softWell().resolve(dark));
    p.save();
    // Keeps the blurred ring inside the well, so the shadow seems to fall inwards from the rim.
    p.setClipPath(shape, Qt::IntersectClip);
    // Inset by half the ring's width of 1, so the ring's outer side lies on the well's edge.
    QPainterPath ring = roundedPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius);
    QPainterPathStroker stroker;
    stroker.setWidth(1);
    miniShadow(p, stroker.createStroke(ring), Mini::softPress().resolve(dark), 1, QPointF(0.5, 0.5));
    p.restore();
}

void flatCards(QPainter& p, const QList<QRectF>& cards, const QColor& fill)
{
    for (const QRectF& card : cards) {
        const QPainterPath shape = roundedPath(card, 3);
        // Drawn card by card, so a later card's shadow can fall on an earlier card but not the
        // other way round.
        miniShadow(p, shape, QColor(0, 0, 0, 26), 2, QPointF(0, 1));
        p.fillPath(shape, fill);
    }
}

void photoLayer(QPainter& p, const std::optional<QImage>& photo, const QRectF& area, QPointF anchor)
{
    // Without a photo the ground already painted stays visible.
    if (photo)
        SceneryPhoto::paint(p, *photo, area, anchor);
}

} // namespace

// Defines one accessor for a token colour. The static inside it builds the colour on the first
// call, and the reference stays valid from then on.
#define CORVANTIS_MINI_RAIL(name, token)                                                           \
    const Color& Mini::name()                                                                      \
    {                                                                                              \
        static const Color c = Color::rail(Tokens::token);                                         \
        return c;                                                                                  \
    }
CORVANTIS_MINI_RAIL(paperGround, paperGround)
CORVANTIS_MINI_RAIL(paperRail, paperRail)
CORVANTIS_MINI_RAIL(paperCard, paperCard)
CORVANTIS_MINI_RAIL(softGround, softGround)
CORVANTIS_MINI_RAIL(softRaised, softRaised)
CORVANTIS_MINI_RAIL(softCard, softCard)
CORVANTIS_MINI_RAIL(softWell, softWell)
#undef CORVANTIS_MINI_RAIL

const Color& Mini::glass()
{
    static const Color c = miniDynamic({250, 248, 241, 50}, {16, 20, 30, 42});
    return c;
}
const Color& Mini::glassEdge()
{
    static const Color c = miniDynamic({255, 255, 255, 55}, {255, 255, 255, 12});
    return c;
}
const Color& Mini::windowCard()
{
    static const Color c = miniDynamic({255, 255, 255, 80}, {26, 30, 40, 72});
    return c;
}
const Color& Mini::softHighlight()
{
    // Strong on light paper at 0.90 and barely there in the dark at 0.05, where the lowlight
    // carries the relief instead.
    static const Color c = miniDynamic({255, 255, 255, 90}, {255, 255, 255, 5});
    return c;
}
const Color& Mini::softLowlight()
{
    static const Color c = miniDynamic({166, 160, 140, 42}, {0, 0, 0, 60});
    return c;
}
const Color& Mini::softPress()
{
    static const Color c = miniDynamic({166, 160, 140, 35}, {0, 0, 0, 45});
    return c;
}

StyleMiniature::Measures StyleMiniature::measures(AppStyle style, const QSizeF& size)
{
    const double W = size.width();
    const double H = size.height();
    Measures m;
    m.rail = int(roundAway(0.2 * W));
    m.cardW = int(roundAway(0.34 * (W - m.rail)));
    m.cardH = int(roundAway(0.17 * H));
    const double rail = m.rail, cw = m.cardW, ch = m.cardH;
    const double dateW = roundAway(0.22 * W);
    // Rounds the position alone; the widths and heights passed in are whole already.
    auto at = [](double x, double y, double w, double h) {
        return QRectF(roundAway(x), roundAway(y), w, h);
    };
    switch (style) {
    case AppStyle::horizon: {
        m.band = int(roundAway(0.46 * H));
        m.dateLine = QRectF(roundAway(rail + 8), 9, dateW, 3);
        // The first row of cards overlaps the band's foot by 35 percent of a card's height. With a
        // band of 50 the top is 43.7, so those cards sit at 44 and the second row at 67.
        const double top = m.band - 0.35 * ch;
        m.cards = {at(rail + 6, top, cw, ch), at(rail + 6, top + ch + 5, cw, ch), at(rail + 12 + cw, top, cw, ch)};
        break;
    }
    case AppStyle::window: {
        m.dateLine = QRectF(roundAway(rail + 11), 12, dateW, 3);
        // The header pane in paint() starts at 4 and has this same rounded height, so the cards
        // begin 8 points below it: with a height of 26 it ends at 30 and they start at 38.
        const double top = 12 + roundAway(0.24 * H);
        m.cards = {at(rail + 6, top, cw, ch), at(rail + 6, top + ch + 5, cw, ch), at(rail + 12 + cw, top, cw, ch)};
        break;
    }
    case AppStyle::soft: {
        m.header = int(roundAway(0.22 * H));
        const double header = m.header;
        // Centres the 3 point line in the header plate, which paint() places 5 points from the
        // top: with a header of 24 the line lands at 16.
        m.dateLine = QRectF(roundAway(rail + 8), roundAway(5 + header / 2 - 1.5), dateW, 3);
        // These offsets go with the wells in paint(): a card lies 4 points inside its well on the
        // left, top and right. The columns start at 39 and 100, their wells at 35 and 96.
        m.cards = {QRectF(rail + 4, header + 15, cw, ch), QRectF(rail + 4, header + 15 + ch + 5, cw, ch),
                   QRectF(rail + 4 + cw + 14, header + 15, cw, ch)};
        break;
    }
    }
    return m;
}

void StyleMiniature::paint(QPainter& p, const QSizeF& size, AppStyle style, Scenery scenery, bool dark)
{
    const Measures m = measures(style, size);
    const double W = size.width();
    const double H = size.height();
    // The first request for a scenery decodes its photo right here, so that paint takes longer;
    // later ones find it cached.
    const std::optional<QImage> photo = SceneryImage::image(scenery);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(QRectF(QPointF(0, 0), size));
    switch (style) {
    case AppStyle::horizon: {
        p.fillRect(QRectF(QPointF(0, 0), size), Mini::paperGround().resolve(dark));
        if (photo) {
            const QRectF band(m.rail, 0, W - m.rail, m.band);
            // Masked on its own layer, as in the backdrop, so that fading the photo's foot doesn't
            // erase the paper beneath it.
            QImage layer((band.size() * p.device()->devicePixelRatioF()).toSize(),
                         QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(p.device()->devicePixelRatioF());
            layer.fill(Qt::transparent);
            {
                QPainter lp(&layer);
                const QRectF local(QPointF(0, 0), band.size());
                SceneryPhoto::paint(lp, *photo, local,
                                    QPointF(0.5, scenery == Scenery::night ? 0.22 : 0.38));
                lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                QLinearGradient mask(0, 0, 0, local.height());
                // Above the first stop the gradient keeps that stop's colour, so the photo is
                // whole down to 62 percent of the band.
                mask.setColorAt(0.62, Qt::black);
                mask.setColorAt(1, Qt::transparent);
                lp.fillRect(local, mask);
            }
            p.drawImage(band.topLeft(), layer);
        }
        p.fillRect(QRectF(0, 0, m.rail, H), Mini::paperRail().resolve(dark));
        miniCapsule(p, m.dateLine, dark);
        flatCards(p, m.cards, Mini::paperCard().resolve(dark));
        break;
    }
    case AppStyle::window: {
        p.fillRect(QRectF(QPointF(0, 0), size), Mini::paperGround().resolve(dark));
        photoLayer(p, photo, QRectF(QPointF(0, 0), size), QPointF(0.5, 0.4));
        auto pane = [&](const QRectF& r) {
            const QPainterPath shape = roundedPath(r, 5);
            p.fillPath(shape, Mini::glass().resolve(dark));
            // Half a point wide and inset by a quarter, so the hairline lies just within the
            // pane's edge.
            p.strokePath(roundedPath(r.adjusted(0.25, 0.25, -0.25, -0.25), 5),
                         QPen(Mini::glassEdge().resolve(dark), 0.5));
        };
        pane(QRectF(4, 4, m.rail - 4, H - 8));
        // Starts 4 points right of the rail's pane and ends 4 before the right edge, which keeps
        // one gap around both panes.
        pane(QRectF(m.rail + 4, 4, W - m.rail - 8, roundAway(0.24 * H)));
        miniCapsule(p, m.dateLine, dark);
        flatCards(p, m.cards, Mini::windowCard().resolve(dark));
        break;
    }
    case AppStyle::soft: {
        p.fillRect(QRectF(QPointF(0, 0), size), Mini::softGround().resolve(dark));
        const double innerW = m.rail - 8;
        // The extra 4 points each way form a 2 point frame around the photo. With a rail of 35 the
        // photo is 27 by 19 inside a raised frame of 31 by 23.
        const QRectF window(3, 0.52 * H, innerW + 4, roundAway(0.72 * innerW) + 4);
        raisedShape(p, window, 4, Mini::softRaised().resolve(dark), 1.5, dark);
        const QRectF photoArea = window.adjusted(2, 2, -2, -2);
        p.save();
        // Rounds the corners of well and photo together; the restore below lifts the clip before
        // the header's shadows are drawn.
        p.setClipPath(roundedPath(photoArea, 3), Qt::IntersectClip);
        p.fillRect(photoArea, Mini::softWell().resolve(dark));
        photoLayer(p, photo, photoArea, QPointF(0.5, 0.45));
        p.restore();
        raisedShape(p, QRectF(m.rail, 5, W - m.rail - 8, m.header), 6, Mini::softRaised().resolve(dark), 2, dark);
        miniCapsule(p, m.dateLine, dark);
        // One well for each column of cards, painted first so the raised cards lie on top.
        for (int i = 0; i < 2; ++i)
            pressedWell(p, QRectF(m.rail + i * (m.cardW + 14), m.header + 11, m.cardW + 8, H - m.header - 16),
                        7, dark);
        for (const QRectF& card : m.cards)
            raisedShape(p, card, 3, Mini::softCard().resolve(dark), 1, dark);
        break;
    }
    }
    p.restore();
}

// --- Card --------------------------------------------------------------------------------------

namespace {
// Just enough for the selection ring, which paintEvent() draws 2 points outside the miniature with
// a pen of 2, reaching 3 points out. A wider ring needs more padding.
constexpr double cardPadding = 3;
// Width over height: a miniature 174 wide is 108.75 high.
constexpr double miniAspect = 1.6;

double wrappedHeight(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text the line takes, so it must be set before the height is
        // read and the next line is created.
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return height;
}
} // namespace

StyleOption::StyleOption(AppStyle style, QWidget* parent) : QAbstractButton(parent), m_style(style)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(description(style));
    setAccessibleName(title(style) + QStringLiteral(" style"));
    setAccessibleDescription(description(style));
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // All three animators drive looks that paintEvent() reads directly, so a change of value needs
    // no more than a repaint.
    for (Animator* a : {&m_ring, &m_hover, &m_press})
        connect(a, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    // The value is the card's drawing scale, 0.98 while pressed and 1 at rest.
    connect(this, &QAbstractButton::pressed, this, [this] { follow(m_press, 0.98, Motion::snap()); });
    connect(this, &QAbstractButton::released, this, [this] { follow(m_press, 1, Motion::snap()); });
}

QString StyleOption::title(AppStyle style)
{
    switch (style) {
    case AppStyle::horizon:
        return QStringLiteral("Horizon");
    case AppStyle::window:
        return QStringLiteral("Window");
    case AppStyle::soft:
        break;
    }
    // Soft leaves the switch to reach this return, so a value outside the enumeration also reads
    // as Soft.
    return QStringLiteral("Soft");
}

QString StyleOption::description(AppStyle style)
{
    switch (style) {
    case AppStyle::horizon:
        return QStringLiteral("The landscape behind the date, paper below it.");
    case AppStyle::window:
        return QStringLiteral("The landscape fills the window, behind glass.");
    case AppStyle::soft:
        break;
    }
    return QStringLiteral("Warm paper with raised cards, and the landscape in a small window.");
}

void StyleOption::follow(Animator& look, double to, const SpringCurve& spring)
{
    // Under reduced motion the card's looks change at once.
    if (ViewEnvironment::reduceMotionFor(this))
        look.jumpTo(to);
    else
        look.animateTo(to, spring);
}

void StyleOption::setScenery(Scenery scenery)
{
    if (m_scenery == scenery)
        return;
    m_scenery = scenery;
    // The cached miniature needs no clearing here, because the scenery is part of its key.
    update();
}

void StyleOption::setSelected(bool selected)
{
    // The picker calls this on each refresh; returning early keeps a ring animation under way from
    // being started again.
    if (m_selected == selected)
        return;
    m_selected = selected;
    follow(m_ring, selected ? 1 : 0, Motion::crisp());
    // Assistive technology reads the card's selected state from its checked state.
    setChecked(selected);
    update();
}

void StyleOption::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    follow(m_hover, 1, Motion::crisp());
    QAbstractButton::enterEvent(event);
}

void StyleOption::leaveEvent(QEvent* event)
{
    m_hovered = false;
    follow(m_hover, 0, Motion::crisp());
    QAbstractButton::leaveEvent(event);
}

int StyleOption::heightForWidth(int width) const
{
    const double inner = width - 2 * cardPadding;
    const double mini = inner / miniAspect;
    const double name = QFontMetricsF(Typeface::system(13, QFont::Medium)).height();
    const double desc = wrappedHeight(description(m_style), Typeface::system(11), inner);
    // These are the spacings paintEvent() walks down, and both must change together. At a width of
    // 180 they come to 134.75 with the miniature, so a name of 16 and a description of 28 give
    // 178.75, rounded up to 179.
    return int(std::ceil(cardPadding + mini + 4 + 8 + name + 8 + desc + cardPadding));
}

QSize StyleOption::sizeHint() const
{
    return QSize(180, heightForWidth(180));
}

QSize StyleOption::minimumSizeHint() const
{
    return QSize(120, heightForWidth(120));
}

QRectF StyleOption::miniatureRect() const
{
    const double inner = width() - 2 * cardPadding;
    return QRectF(cardPadding, cardPadding, inner, inner / miniAspect);
}

QPixmap StyleOption::miniature(bool dark)
{
    const QRectF r = miniatureRect();
    const qreal dpr = devicePixelRatioF();
    // Holds what the drawing depends on: style, scenery, appearance, size and pixel ratio. A new
    // input to StyleMiniature::paint() must be added, or an outdated picture would stay. Hover,
    // press and ring are left out, since they are painted over the pixmap and their animations can
    // then reuse it.
    const QString key = QStringLiteral("%1/%2/%3/%4x%5@%6")
                            .arg(int(m_style)).arg(int(m_scenery)).arg(dark)
                            .arg(r.width()).arg(r.height()).arg(dpr);
    if (key != m_cacheKey) {
        QPixmap pixmap((r.size() * dpr).toSize());
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        StyleMiniature::paint(p, r.size(), m_style, m_scenery, dark);
        m_cache = pixmap;
        m_cacheKey = key;
    }
    return m_cache;
}

void StyleOption::paintEvent(QPaintEvent*)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = m_press.value();
    // Moving the centre to the origin and back makes the card shrink towards its middle: at 0.98 a
    // card 180 wide draws in by 1.8 points on either side.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);

    const QRectF mini = miniatureRect();
    p.save();
    p.setClipPath(roundedPath(mini, 8));
    p.drawPixmap(mini.topLeft(), miniature(dark));
    // Lifts the rounded clip before the ring is drawn, as the ring lies outside the miniature and
    // would be cut away.
    p.restore();
    const QColor border = mixColors(OV::ash().resolve(dark), OV::smoke().resolve(dark), m_hover.value());
    p.strokePath(roundedPath(mini.adjusted(0.5, 0.5, -0.5, -0.5), 8), QPen(border, 1));
    // Skips a ring too faint to see, such as the tail of a spring settling at 0.
    if (m_ring.value() > 0.001) {
        QColor ring = OV::bone().resolve(dark);
        // A spring can overshoot, and an alpha factor must stay between 0 and 1.
        ring.setAlphaF(ring.alphaF() * float(std::clamp(m_ring.value(), 0.0, 1.0)));
        p.strokePath(roundedPath(mini.adjusted(-2, -2, 2, 2), 11), QPen(ring, 2));
    }

    double y = mini.bottom() + 4 + 8;
    p.setFont(Typeface::system(13, QFont::Medium));
    p.setPen(mixColors(OV::chalk().resolve(dark), OV::bone().resolve(dark), m_ring.value()));
    const double nameH = QFontMetricsF(p.font()).height();
    p.drawText(QRectF(cardPadding, y, mini.width(), nameH), Qt::AlignLeft | Qt::AlignVCenter,
               title(m_style));
    y += nameH + 8;
    p.setFont(Typeface::system(11));
    p.setPen(OV::whisper().resolve(dark));
    // Gets the height that is left, which includes the bottom padding, and wraps by words as
    // wrappedHeight() measured it.
    p.drawText(QRectF(cardPadding, y, mini.width(), height() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               description(m_style));
}

// --- Picker ------------------------------------------------------------------------------------

StylePicker::StylePicker(const QDateTime& now, QWidget* parent) : QWidget(parent), m_now(now)
{
    setAccessibleName(QStringLiteral("Style"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        auto* option = new StyleOption(style, this);
        // A click goes no further than pick(); the cards change when the stored setting reports
        // its change.
        connect(option, &QAbstractButton::clicked, this, [this, style] { pick(style); });
        // Equal stretch gives the cards equal widths, and the top alignment keeps their miniatures
        // level when descriptions wrap to different heights.
        row->addWidget(option, 1, Qt::AlignTop);
        m_options << option;
    }
    // Covers the picker's own writes as well as changes of the style made elsewhere; other
    // settings are ignored.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(Defaults::Key::appStyle))
            refresh();
    });
    // Dark appearance shows the night scenery in every miniature.
    EnvironmentFollower::follow(this, [this] { refresh(); });
}

void StylePicker::setNow(const QDateTime& now)
{
    m_now = now;
    refresh();
}

AppStyle StylePicker::current() const
{
    // Read from the defaults on each call, with horizon when nothing is stored, so the picker
    // holds no copy that could go stale.
    return resolveAppStyle(
        Defaults::shared().string(QString::fromLatin1(Defaults::Key::appStyle), QStringLiteral("horizon")));
}

StyleOption* StylePicker::option(AppStyle style) const
{
    for (StyleOption* o : m_options) {
        if (o->style() == style)
            return o;
    }
    return nullptr;
}

int StylePicker::heightForWidth(int width) const
{
    // The 24 is the two gaps of 12 set on the row in the constructor: 564 leaves 180 for each
    // card. The tallest card sets the height.
    const int each = (width - 24) / 3;
    int tallest = 0;
    for (StyleOption* o : m_options)
        tallest = std::max(tallest, o->heightForWidth(each));
    return tallest;
}

void StylePicker::pick(AppStyle style)
{
    // Picking the current style gives no haptic tick and writes nothing.
    if (style == current())
        return;
    Haptics::shared().tick();
    // Stored as text, the form current() reads back.
    Defaults::shared().setValue(QString::fromLatin1(Defaults::Key::appStyle), toText(style));
}

void StylePicker::refresh()
{
    // Worked out once for the whole row, so the cards show the same landscape. Repeated calls cost
    // little, as both setters return when nothing has changed.
    const Scenery scenery = sceneryAt(m_now, ViewEnvironment::isDarkFor(this));
    const AppStyle selected = current();
    for (StyleOption* o : m_options) {
        o->setScenery(scenery);
        o->setSelected(o->style() == selected);
    }
}

} // namespace corvantis
