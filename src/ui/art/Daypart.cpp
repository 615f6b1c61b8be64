/*
 * Chooses a small sprite for the time of day and draws it, scaled to sit beside a line of
 * dot-matrix text. The hour and date pick the sprite, the fit turns its settled rows into a pixel
 * size and offset, and the widget paints the frame for the current tick. The entrance is timed by
 * the motion clock; the timer only asks for repaints and notices the end, so late frames skip
 * ticks instead of slowing the animation.
 */
#include "ui/art/Daypart.h"

#include "ui/design/OV.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvantis {

namespace {
constexpr double tickSeconds = 0.045;
}

// The list is never empty, which art() relies on for its modulo. Hours 22 to 4 fall through to the
// last line, as does the -1 an invalid time gives.
QList<LampSprite> Daypart::arts(int hour)
{
    if (hour >= 5 && hour <= 6)
        return {LampSprite::sunrise()};
    if (hour >= 7 && hour <= 9)
        return {LampSprite::coffee(), LampSprite::friedEgg()};
    if (hour >= 10 && hour <= 11)
        return {LampSprite::sun(), LampSprite::sunAndCloud()};
    if (hour >= 12 && hour <= 13)
        return {LampSprite::noodles(), LampSprite::burger()};
    if (hour >= 14 && hour <= 16)
        return {LampSprite::icedTea()};
    if (hour >= 17 && hour <= 18)
        return {LampSprite::sunset()};
    if (hour >= 19 && hour <= 21)
        return {LampSprite::moon(), LampSprite::shootingStar()};
    return {LampSprite::asleep()};
}

LampSprite Daypart::art(const QDateTime& moment, const QTimeZone& zone)
{
    const QDateTime local = moment.toTimeZone(zone);
    const QList<LampSprite> candidates = arts(local.time().hour());
    // At 08:00 on day 33 of the year there are two candidates and 33 % 2 is 1, so the fried egg is
    // chosen. An invalid date counts as day 1.
    const int ordinal = local.date().isValid() ? local.date().dayOfYear() : 1;
    return candidates.at(ordinal % int(candidates.size()));
}

std::optional<Color> LampInk::color(char letter)
{
    switch (letter) {
    case 'w':
        return OV::bone();
    case 'g':
        return OV::smoke();
    case 'c':
        return Color::rail(Tokens::lampPaper);
    case 'k':
        return Color::rail(Tokens::lampKeyline);
    default:
        break;
    }
    // Letters without a fixed case are looked up in the lamp table; one missing there gives no
    // colour, and paintGrid leaves its squares unpainted.
    const auto& lamp = Tokens::lamp();
    const auto it = lamp.constFind(QChar::fromLatin1(letter));
    if (it == lamp.constEnd())
        return std::nullopt;
    return Color::rail(*it);
}

DaypartFit DaypartFit::of(const LampSprite& sprite, const DotScale& scale, double displayScale)
{
    DaypartFit fit;
    // Seven dots with six gaps between them: dot 3 and gap 1 give 7 * 4 - 1 = 27.
    fit.lineHeight = 7 * (scale.dot + scale.gap) - scale.gap;
    const auto [first, last] = sprite.settledRows();
    const int rows = last - first + 1;
    // A display scale of zero or less is treated as 1, so the divisions below stay valid.
    const double s = displayScale > 0 ? displayScale : 1;
    // Whole device pixels, so the squares stay crisp; the 0.05 lets a nearly exact fit round up.
    fit.pixel = std::max(1.0, std::floor(fit.lineHeight / rows * s + 0.05)) / s;
    // With height 27, 12 rows and display scale 2, the pixel is floor(4.55) / 2 = 2, and the 3
    // units left over give an offset of 1.5, again a whole number of device pixels. Rows too tall
    // even at one device pixel make the offset negative.
    fit.offset = std::trunc((fit.lineHeight - rows * fit.pixel) * 0.5 * s) / s;
    return fit;
}

DaypartGlyph::DaypartGlyph(const QDateTime& moment, const DotScale& scale, QWidget* parent)
    : QWidget(parent), m_moment(moment), m_scale(scale)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(art().name);
    m_frames.setInterval(int(tickSeconds * 1000));
    connect(&m_frames, &QTimer::timeout, this, &DaypartGlyph::nextFrame);
}

LampSprite DaypartGlyph::art() const
{
    return Daypart::art(m_moment);
}

void DaypartGlyph::setMoment(const QDateTime& moment)
{
    // The old name has to be read before m_moment changes, because art() derives the sprite from
    // it. If the sprite changes while the widget is hidden, showEvent starts the entrance later.
    const QString before = art().name;
    m_moment = moment;
    const LampSprite now = art();
    setAccessibleName(now.name);
    // A new minute within the same part of the day keeps the sprite and replays nothing.
    if (now.name != before) {
        updateGeometry();
        if (isVisible())
            beginEntrance();
    }
    update();
}

QSize DaypartGlyph::sizeHint() const
{
    const DaypartFit fit = DaypartFit::of(art(), m_scale, devicePixelRatioF());
    return QSize(int(std::ceil(16 * fit.pixel)), int(std::ceil(fit.lineHeight)));
}

void DaypartGlyph::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_entrance || m_entrance->name != art().name)
        beginEntrance();
}

void DaypartGlyph::beginEntrance()
{
    // The old entrance is cleared before the reduced motion check, so returning there leaves no
    // entrance and no running timer behind.
    m_frames.stop();
    m_entrance.reset();
    if (ViewEnvironment::reduceMotionFor(this))
        return;
    m_entrance = Entrance{art().name, MotionClock::now()};
    m_frames.start();
}

bool DaypartGlyph::entering() const
{
    // The entrance ends with the sprite's last tick on the motion clock, however late the frames.
    return m_entrance && MotionClock::now() - m_entrance->start < art().duration() * tickSeconds;
}

void DaypartGlyph::nextFrame()
{
    // Finishing records the name the entrance began with, and shownTick() compares that with the
    // current sprite.
    if (m_entrance && !entering())
        finishEntrance(m_entrance->name);
    else
        update();
}

void DaypartGlyph::finishEntrance(const QString& name)
{
    m_settled = name;
    m_entrance.reset();
    m_frames.stop();
    update();
}

std::optional<int> DaypartGlyph::shownTick() const
{
    // No value means the settled picture, and m_settled outranks a running entrance, so showing
    // the widget again does not replay a sprite that has already settled. A sprite whose entrance
    // has not begun shows tick 0. After 0.1 seconds the tick is int(0.1 / 0.045) = 2.
    const LampSprite sprite = art();
    if (ViewEnvironment::reduceMotionFor(this) || m_settled == sprite.name)
        return std::nullopt;
    if (!m_entrance || m_entrance->name != sprite.name)
        return 0;
    const int tick = int((MotionClock::now() - m_entrance->start) / tickSeconds);
    if (tick <= 0)
        return 0;
    if (tick >= sprite.duration())
        return std::nullopt;
    return tick;
}

void DaypartGlyph::paintGrid(QPainter& painter, const LampSprite::Grid& source, double pixel,
                             bool dark)
{
    const LampSprite::Grid grid = dark ? source : LampSprite::keylined(source);
    // Squares are gathered into one path per letter, so each colour is looked up and filled once,
    // however many squares use it.
    QHash<char, QPainterPath> paths;
    for (int r = 0; r < LampSprite::side; ++r) {
        for (int c = 0; c < LampSprite::side; ++c) {
            const char ch = grid[r][c];
            if (ch != '.')
                paths[ch].addRect(QRectF(c * pixel, r * pixel, pixel, pixel));
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        if (const auto color = LampInk::color(it.key()))
            painter.fillPath(it.value(), color->resolve(dark));
    }
    painter.restore();
}

void DaypartGlyph::paintEvent(QPaintEvent*)
{
    const LampSprite sprite = art();
    const DaypartFit fit = DaypartFit::of(sprite, m_scale, devicePixelRatioF());
    QPainter p(this);
    // The first settled row lands `offset` below the top; moving layers may paint outside.
    p.translate(0, fit.offset - fit.pixel * sprite.settledRows().first);
    paintGrid(p, sprite.frame(shownTick()), fit.pixel, ViewEnvironment::isDarkFor(this));
}

} // namespace corvantis
