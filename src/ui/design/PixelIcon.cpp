/*
 * Keeps small bitmap icons as rows of characters and paints them as 2-point cells, either in one
 * ink or lit with an accent gradient. The macro turns each pattern string into a shared PixelIcon
 * on first use. PixelIconView holds a copy of one icon and animates between the two looks: setLit
 * moves the glow, the glow's changes ask for a repaint, and paintEvent lays the lit look over the
 * unlit one by that amount.
 */
#include "ui/design/PixelIcon.h"

#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {
PixelIcon make(const char* name, const char* rows)
{
    // A slash ends a row. The side is worked out from the number of rows alone, so a pattern needs
    // as many characters in each row as it has rows, with dots as padding.
    return {QString::fromLatin1(name), QString::fromLatin1(rows).split(u'/')};
}
} // namespace

#define CORVANTIS_ICON(fn, name, rows)                                                           \
    const PixelIcon& PixelIcon::fn()                                                             \
    {                                                                                            \
        static const PixelIcon icon = make(name, rows);                                          \
        return icon;                                                                             \
    }

// Here the accent sits in row 4, column 3, so it is painted at (6, 8) in a square of 14 points.
CORVANTIS_ICON(today, "today", ".#...#./#######/#######/#.....#/#..*..#/#.....#/#######")
CORVANTIS_ICON(ideas, "ideas", "..###../.#####./.##*##./.#####./..###../......./..###..")
CORVANTIS_ICON(log, "log", "......./*.####./......./*.####./......./*.###../.......")
CORVANTIS_ICON(coworker, "coworker", ".##.##./.##.##./......./.##.##./###*###/###.###/.......")
CORVANTIS_ICON(settings, "settings", "..#.#../.#####./##...##/.#.*.#./##...##/.#####./..#.#..")
CORVANTIS_ICON(scheduler, "scheduler", "..###../.#...#./#..*..#/#..**.#/#.....#/.#...#./..###..")
CORVANTIS_ICON(application, "application",
               "#######/#.....#/#.*...#/#.....#/#######/...#.../.#####.")
CORVANTIS_ICON(files, "files", "......./.**..../#######/#.....#/#.....#/#.....#/#######")
CORVANTIS_ICON(agents, "agents", "...*.../.#####./#.....#/#.*.*.#/#.....#/.#####./.#...#.")
CORVANTIS_ICON(account, "account", "..###../.#####./.#####./..###../......./.#####./###*###")
CORVANTIS_ICON(step, "step", "#####/#...#/#...#/#...#/#####")
CORVANTIS_ICON(stepDone, "step-done", "#####/#***#/#***#/#***#/#####")
CORVANTIS_ICON(edit, "edit", "...##/..##./.##../##.../#....")
CORVANTIS_ICON(copy, "copy", "..####/..#..#/###..#/#.####/#..#../####..")
CORVANTIS_ICON(check, "check", "....../.....*/*...*./.*.*../..*.../......")
CORVANTIS_ICON(play, "play", "#..../##.../###../##.../#....")
CORVANTIS_ICON(pause, "pause", "##.##/##.##/##.##/##.##/##.##")
CORVANTIS_ICON(repeatMark, "repeat", ".####.#/#....##/#...###/#....../#.....#/.#...#./..###..")
CORVANTIS_ICON(notesMark, "notes", "#####/...../#####/...../###..")

#undef CORVANTIS_ICON

QList<PixelIcon> PixelIcon::all()
{
    // Nothing ties this list to the definitions above, so a new icon has to be entered here as
    // well.
    return {today(), ideas(),   log(),   coworker(), settings(), scheduler(), application(),
            files(), agents(),  account(), step(),   stepDone(), edit(),      copy(),
            check(), play(),    pause(), repeatMark(), notesMark()};
}

void PixelIcon::paint(QPainter& p, QPointF origin, bool lit, const Color& ink, bool dark) const
{
    // Cells are gathered into two paths so that each is filled once with a single brush. Unlit,
    // accent cells join the plain path and the accent one stays empty.
    QPainterPath plain;
    QPainterPath accent;
    for (int r = 0; r < rows.size(); ++r) {
        const QString& row = rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const QChar ch = row.at(c);
            if (ch == u'.')
                continue;
            const QRectF cell(origin.x() + 2 * c, origin.y() + 2 * r, 2, 2);
            if (ch == u'*' && lit)
                accent.addRect(cell);
            else
                plain.addRect(cell);
        }
    }
    p.save();
    // Without smoothing, neighbouring cells meet with hard edges and no faint seams between them.
    p.setRenderHint(QPainter::Antialiasing, false);
    // The lit look ignores the caller's ink for its plain cells.
    p.fillPath(plain, lit ? OV::bone().resolve(dark) : ink.resolve(dark));
    if (!accent.isEmpty()) {
        // The gradient spans the whole icon, not each cell, so an accent's colour depends on its
        // column: in a 14-point icon, column 3 is centred at 7, halfway between the stops.
        QLinearGradient g(origin, origin + QPointF(side(), 0));
        g.setColorAt(0, OV::burnStops()[0].resolve(dark));
        g.setColorAt(1, OV::burnStops()[1].resolve(dark));
        p.fillPath(accent, g);
    }
    p.restore();
}

// The glow starts at the end that matches the given state, so a view made lit appears lit without
// springing there.
PixelIconView::PixelIconView(const PixelIcon& icon, bool lit, const Color& ink, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_lit(lit), m_ink(ink), m_glow(lit ? 1 : 0, this)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_glow, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
}

void PixelIconView::setLit(bool lit)
{
    // Compared with the state last asked for, not with the glow, so repeating a request during the
    // spring does not restart it.
    if (lit == m_lit)
        return;
    m_lit = lit;
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible())
        m_glow.jumpTo(lit ? 1 : 0);
    else
        m_glow.animateTo(lit ? 1 : 0, Motion::crisp());
}

void PixelIconView::setInk(const Color& ink)
{
    m_ink = ink;
    update();
}

QSize PixelIconView::sizeHint() const
{
    // Rounded up so that a fractional side would not be cut off.
    const int side = int(std::ceil(m_icon.side()));
    return {side, side};
}

void PixelIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = ViewEnvironment::isDarkFor(this);
    // The crisp spring can run past its ends, so the glow is limited before it is used as an
    // opacity.
    const double glow = std::clamp(m_glow.value(), 0.0, 1.0);
    // Between the two looks the lit one fades in over the unlit one.
    if (glow < 1)
        m_icon.paint(p, QPointF(0, 0), false, m_ink, dark);
    if (glow > 0) {
        // At a glow of 0.25 the unlit icon stands whole underneath and the lit one covers it by a
        // quarter. Both fill the same cells, so the icon never thins out on the way, and at 0 or 1
        // just one look is drawn.
        p.setOpacity(glow);
        m_icon.paint(p, QPointF(0, 0), true, m_ink, dark);
    }
}

} // namespace corvantis
