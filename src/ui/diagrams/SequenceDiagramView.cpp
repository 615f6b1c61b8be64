/*
 * Draws a sequence diagram from a layout fetched once through the engine's cache; the public
 * constructor obtains it and the private one stores it. Painting reads m_laid and changes nothing.
 * paintPicture fixes the stacking: frames and lifelines lie at the back, activation bars cover the
 * lifelines, messages run over the bars, and participant heads, notes, labels and tags follow on
 * top. The file-local helpers handle text columns and plates, and messageDots turns one arrow into
 * a path that paintMessages gathers by line style.
 */
#include "ui/diagrams/SequenceDiagramView.h"

#include "ui/design/Chrome.h"
#include "ui/design/OV.h"
#include "ui/design/SurfacePainter.h"
#include "ui/diagrams/DiagramInk.h"
#include "ui/diagrams/NodeShapes.h"

#include <QFontMetricsF>
#include <QPainter>

namespace corvantis {

namespace {

using SD = SequenceDiagram;

// How a message ends: the room its dots leave free, the cap drawn there, if there is one, and how
// many rows of dots build that cap.
struct HeadLook {
    qreal gap;                  // room kept free of message dots before the end
    std::optional<FlowChart::Cap> cap;
    int rows;
};

// Filled and open heads are the same arrow cap; an open one has two rows instead of three and so
// needs less room before it.
HeadLook headLook(SD::Head head)
{
    switch (head) {
    case SD::Head::none: return {2, std::nullopt, 0};
    case SD::Head::filled: return {12, FlowChart::Cap::arrow, 3};
    case SD::Head::open: return {9, FlowChart::Cap::arrow, 2};
    case SD::Head::cross: return {10, FlowChart::Cap::cross, 0};
    }
    return {2, std::nullopt, 0};
}

// Lines wider than the given space wrap, and line breaks in the text count, so the result covers
// several lines where needed.
QSizeF measureIn(const QFont& font, const QString& text, QSizeF space)
{
    return QFontMetricsF(font).boundingRect(QRectF(QPointF(0, 0), space), Qt::TextWordWrap, text).size();
}


// Lines one under the other, `gap` apart, as a column centred in `frame`; each line centred in
// the column or flush with its leading edge.
void paintLines(QPainter& p, const QRectF& frame, const QStringList& lines, qreal gap, const QFont& font,
                const QColor& color, bool leading)
{
    // Each line gets one font height and is not wrapped here, so the lines must arrive already
    // broken to fit.
    const QFontMetricsF fm(font);
    qreal width = 0;
    for (const QString& l : lines)
        width = std::max(width, fm.horizontalAdvance(l));
    const qreal height = fm.height() * qreal(lines.size()) + gap * qreal(std::max<qsizetype>(lines.size() - 1, 0));
    // The widest line sets the column, and the column is centred either way. Lines of 60 and 40 in
    // a frame 100 wide share a column from 20 to 80; the shorter one starts at 20 when leading, at
    // 30 when centred.
    const qreal x = frame.center().x() - width / 2;
    qreal y = frame.center().y() - height / 2;
    p.setFont(font);
    p.setPen(color);
    for (const QString& l : lines) {
        p.drawText(QRectF(x, y, width, fm.height()), (leading ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, l);
        y += fm.height() + gap;
    }
}

// A label whose leading edge's middle sits on `anchor`, over a ground plate that starts at the
// text and keeps all its spare room on the right.
void paintAnchoredLabel(QPainter& p, QPointF anchor, const QString& text, const QFont& font, const QColor& ink,
                        const QColor& ground)
{
    // Text of 50 by 12 anchored at (100, 40) gets a plate from (100, 33), 58 wide and 14 high: one
    // unit spare above and below, eight on the right.
    const QSizeF s = measureIn(font, text, {400, 200});
    DiagramInk::fill(p, SurfacePainter::outline(QRectF(anchor.x(), anchor.y() - (s.height() + 2) / 2, s.width() + 8, s.height() + 2), 6),
               ground);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(anchor.x(), anchor.y() - s.height() / 2, s.width() + 8, s.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace

SequenceDiagramView::SequenceDiagramView(const SequenceDiagram& diagram, std::optional<qreal> collapsedCap,
                                         std::optional<Color> ground, bool fitsWidth, QWidget* parent)
    : SequenceDiagramView(diagram, SequenceLayoutEngine::cached(diagram, metrics(), site(), &SequenceDiagramView::measure),
                          collapsedCap, std::move(ground), fitsWidth, parent)
{
}

// The viewport base reads laid.size before the member m_laid takes the layout over, as bases are
// initialised first.
SequenceDiagramView::SequenceDiagramView(const SequenceDiagram& diagram, SequenceLayout laid,
                                         std::optional<qreal> collapsedCap, std::optional<Color> ground,
                                         bool fitsWidth, QWidget* parent)
    : DiagramViewport(laid.size, collapsedCap, fitsWidth, parent), m_diagram(diagram),
      m_laid(std::move(laid))
{
    setGround(std::move(ground));
    // The picture takes no mouse input; events go to what lies behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

const SequenceLayoutEngine::Metrics& SequenceDiagramView::metrics()
{
    // The numbers are matched by position, so one added or moved shifts the meaning of those after
    // it. The painters take lineGap from here as well, so text spacing agrees with the layout.
    static const SequenceLayoutEngine::Metrics m{12, 7, 64, 44, 26, 34, 36, 34, 9, 12, 220, 24,
                                                 10, 14, 14, 9, 24, 26, 9, 2, 16, 11, 9.5};
    return m;
}

// The caller chooses the font size, unlike the flowchart's measure, which has one fixed label
// font.
QSizeF SequenceDiagramView::measure(const QString& text, qreal size)
{
    return DiagramType::measure(DiagramType::mono(size), text);
}

QString SequenceDiagramView::tag(SD::BlockKind kind)
{
    switch (kind) {
    case SD::BlockKind::loop: return QStringLiteral("LOOP");
    case SD::BlockKind::alt: return QStringLiteral("ALT");
    case SD::BlockKind::opt: return QStringLiteral("OPT");
    case SD::BlockKind::par: return QStringLiteral("PAR");
    case SD::BlockKind::critical: return QStringLiteral("CRITICAL");
    case SD::BlockKind::breakOut: return QStringLiteral("BREAK");
    // The empty tag is a signal: paintFrameTags then draws neither a tag plate nor the frame's
    // label.
    case SD::BlockKind::rect: return {};
    }
    return {};
}


QPainterPath SequenceDiagramView::messageDots(const SequenceLayout::Arrow& arrow, const QRectF& within)
{
    QPainterPath ink;
    const auto& pts = arrow.points;
    if (pts.size() < 2)
        return ink;
    // Styles other than solid get smaller dots at a step of 10 instead of 4.5.
    const bool isSolid = arrow.message.style == SD::LineStyle::solid;
    const HeadLook head = headLook(arrow.message.head);
    const qreal length = DiagramInk::length(pts);
    // Dots start 1 along the line and stop where the head's room begins. A message 100 long with a
    // filled head has dots from 1 to 88; one of 13 or less has only its head.
    if (length - head.gap > 1)
        DiagramInk::appendDots(ink, pts, 1, isSolid ? 4.5 : 10, length - head.gap, isSolid ? 2.4 : 1.8, within);
    // Heads are drawn with full-size dots whatever the line's style.
    if (head.cap)
        DiagramInk::appendCap(*head.cap, pts[pts.size() - 1], pts[pts.size() - 2], 2.4, head.rows, ink);
    return ink;
}

void SequenceDiagramView::paintPicture(QPainter& p, bool dark, const QRectF& exposed) const
{
    paintFrames(p, dark, exposed);
    paintLifelines(p, dark, exposed);
    paintActivations(p, dark, exposed);
    paintMessages(p, dark, exposed);
    paintHeads(p, dark, exposed);
    paintNotes(p, dark, exposed);
    paintMessageLabels(p, dark, exposed);
    paintFrameTags(p, dark, exposed);
    paintTitle(p, dark);
}

void SequenceDiagramView::paintFrames(QPainter& p, bool dark, const QRectF& exposed) const
{
    for (const auto& f : m_laid.frames) {
        if (!f.rect.adjusted(-1, -1, 1, 1).intersects(exposed))
            continue;
        DiagramInk::paintGroupPanel(p, f.rect, f.depth, dark, exposed);
        // The divider takes its colour from the frame's depth, through the same DiagramInk that
        // paints the panel.
        QPen divider(DiagramInk::groupLine(f.depth, dark), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths are counted in pen widths; at width 1 this is 2 drawn and 3 left free.
        divider.setDashPattern({2, 3});
        for (const auto& d : f.dividers) {
            QPainterPath line;
            line.moveTo(f.rect.left(), d.y);
            line.lineTo(f.rect.right(), d.y);
            DiagramInk::stroke(p, line, divider, exposed);
        }
    }
}

void SequenceDiagramView::paintLifelines(QPainter& p, bool dark, const QRectF& exposed) const
{
    QPainterPath dots;
    for (const auto& l : m_laid.lifelines) {
        const qreal top = l.head.bottom();
        const qreal length = m_laid.lifelineBottom - top;
        // A line of 4 or less has no room for its first dot. Written as a negated comparison, the
        // test also skips a length that is not a number. The 2 at each side keeps dots that are
        // only partly exposed.
        if (!(length > 4) || l.x < exposed.left() - 2 || l.x > exposed.right() + 2)
            continue;
        // Only the stretch that shows: dots every 8 from 4 below the head.
        const qreal from = std::max<qreal>(4, std::ceil((exposed.top() - top - 4) / 8) * 8 + 4);
        // Going 2 past the exposed edge includes a dot cut by it.
        const qreal to = std::min(length, exposed.bottom() - top + 2);
        // The start is rounded up to the fixed grid, so a partial repaint puts dots where they
        // were before. With the head's bottom at 50 and the exposed area from 100, 5.75 becomes 6
        // and the first offset is 52, at y 102. The 1e-9 keeps a dot that falls exactly on the end
        // despite rounding.
        for (qreal at = from; at <= to + 1e-9; at += 8)
            DiagramInk::appendDisc(dots, QPointF(l.x, top + at), 1.8);
    }
    DiagramInk::fill(p, dots, OV::ash().resolve(dark));
}

// The bars are filled, so the lifeline's dots vanish behind them; painting them before the
// lifelines would let the dots show through.
void SequenceDiagramView::paintActivations(QPainter& p, bool dark, const QRectF& exposed) const
{
    for (const auto& a : m_laid.activations) {
        if (!a.rect.adjusted(-1, -1, 1, 1).intersects(exposed))
            continue;
        const QPainterPath bar = SurfacePainter::outline(a.rect, 6);
        DiagramInk::fill(p, bar, OV::graphite().resolve(dark));
        DiagramInk::stroke(p, bar, QPen(OV::ash().resolve(dark), 1));
    }
}

void SequenceDiagramView::paintMessages(QPainter& p, bool dark, const QRectF& exposed) const
{
    QPainterPath solid;
    QPainterPath dotted;
    for (const auto& arrow : m_laid.arrows) {
        const auto& pts = arrow.points;
        // A level message has bounds without height, which QRectF::intersects never reports as
        // meeting anything; the margin gives it some, and makes room for heads as well.
        if (pts.size() < 2 || !DiagramInk::bounds(pts).adjusted(-12, -12, 12, 12).intersects(exposed))
            continue;
        (arrow.message.style == SD::LineStyle::solid ? solid : dotted).addPath(messageDots(arrow, exposed));
    }
    // One fill per ink covers the visible messages, however many there are.
    DiagramInk::fill(p, solid, OV::smoke().resolve(dark));
    DiagramInk::fill(p, dotted, OV::smoke().opacity(0.85).resolve(dark));
}

void SequenceDiagramView::paintHeads(QPainter& p, bool dark, const QRectF& exposed) const
{
    const QFont font = DiagramType::label();
    for (const auto& l : m_laid.lifelines) {
        const QRectF r = l.head;
        // The larger margin at the top is for an actor's pip, which is centred 7 above the head
        // and reaches at most 11 above it.
        if (!r.adjusted(-4, -12, 4, 4).intersects(exposed))
            continue;
        // Actors get fully rounded ends, other participants the plain process box; fill and border
        // both come from this one outline.
        const FlowNodeOutline outline{l.participant.isActor ? FlowChart::NodeShape::stadium
                                                            : FlowChart::NodeShape::process,
                                      0};
        DiagramInk::fill(p, outline.path(r), OV::carbon().resolve(dark));
        paintLines(p, r, l.lines, metrics().lineGap, font, OV::bone().resolve(dark), false);
        // Half the stroke's width inwards, so the 1-wide border stays inside the filled shape.
        // Both strokes follow the same path, the grouping stroke over the bezel.
        const QPainterPath border = outline.insetBy(0.5).path(r);
        DiagramInk::stroke(p, border, QPen(QBrush(Chrome::bezel().resolve(r, dark)), 1));
        DiagramInk::stroke(p, border, QPen(OV::groupingStroke().resolve(dark), 1));
        if (l.participant.isActor) {
            QPainterPath pip;
            DiagramInk::appendDisc(pip, QPointF(r.center().x(), r.top() - 7), 4);
            DiagramInk::fill(p, pip, OV::smoke().resolve(dark));
        }
    }
}

void SequenceDiagramView::paintNotes(QPainter& p, bool dark, const QRectF& exposed) const
{
    const QFont font = DiagramType::label();
    for (const auto& n : m_laid.notes) {
        if (!n.frame.intersects(exposed))
            continue;
        DiagramInk::fill(p, SurfacePainter::outline(n.frame, 6), OV::well().resolve(dark));
        // Note lines start flush at the left of their column, while heads centre theirs.
        paintLines(p, n.frame, n.lines, metrics().lineGap, font, OV::smoke().resolve(dark), true);
        // The stroke moves in by half its width and the radius shrinks by the same half, which
        // keeps its corners parallel to those of the fill.
        DiagramInk::stroke(p, SurfacePainter::outline(n.frame.adjusted(0.5, 0.5, -0.5, -0.5), 5.5),
                     QPen(OV::ash().resolve(dark), 1));
    }
}

void SequenceDiagramView::paintMessageLabels(QPainter& p, bool dark, const QRectF& exposed) const
{
    const QFont font = DiagramType::wireLabel();
    const QColor ground = groundColor(dark);
    p.setFont(font);
    for (const auto& arrow : m_laid.arrows) {
        if (arrow.labelLines.isEmpty())
            continue;
        const QString text = arrow.labelLines.join(u'\n');
        const QSizeF s = measureIn(font, text, {400, 200});
        // The plate is centred on labelAt with 4 spare at each side and 1 above and below. Text of
        // 50 by 12 at (200, 80) gives a plate from (171, 73), 58 by 14.
        const QRectF plate(arrow.labelAt.x() - s.width() / 2 - 4, arrow.labelAt.y() - s.height() / 2 - 1,
                           s.width() + 8, s.height() + 2);
        if (!plate.intersects(exposed))
            continue;
        DiagramInk::fill(p, SurfacePainter::outline(plate, 6), ground);
        p.setPen(OV::smoke().resolve(dark));
        p.drawText(plate, Qt::AlignCenter, text);
    }
}

void SequenceDiagramView::paintFrameTags(QPainter& p, bool dark, const QRectF& exposed) const
{
    const QFont tagFont = DiagramType::stencil();
    const QFont labelFont = DiagramType::wireLabel();
    const QColor ground = groundColor(dark);
    const QColor ink = OV::smoke().resolve(dark);
    for (const auto& f : m_laid.frames) {
        // The frame's label stands to the right of the tag and can run past a narrow frame, so the
        // test reaches 400 beyond the right side.
        if (!f.rect.adjusted(-1, -1, 400, 1).intersects(exposed))
            continue;
        const QString kind = tag(f.kind);
        if (!kind.isEmpty()) {
            // The 24 is 10 before the text and 14 after it. A tag 30 wide gets a plate of 54, and
            // its text box, starting 10 in, is 44 wide and ends at the plate's edge.
            const qreal w = measureIn(tagFont, kind, {200, 40}).width();
            const QRectF plate(f.rect.left() + 1, f.rect.top() + 1, w + 24, 18);
            DiagramInk::fill(p, SurfacePainter::outline(plate, 6), OV::graphite().resolve(dark));
            p.setFont(tagFont);
            p.setPen(OV::bone().resolve(dark));
            p.drawText(QRectF(plate.left() + 10, plate.top(), w + 14, plate.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       kind);
            // A plain rectangle has no tag and so no frame label either.
            if (!f.label.isEmpty())
                paintAnchoredLabel(p, QPointF(plate.right() + 8, plate.center().y()),
                                   QStringLiteral("[%1]").arg(f.label), labelFont, ink, ground);
        }
        // Divider labels do not depend on the tag, so a frame without one still shows them. Each
        // sits on its own divider line, and its plate hides the dashes beneath.
        for (const auto& d : f.dividers)
            if (!d.label.isEmpty())
                paintAnchoredLabel(p, QPointF(f.rect.left() + 14, d.y), QStringLiteral("[%1]").arg(d.label),
                                   labelFont, ink, ground);
    }
}

void SequenceDiagramView::paintTitle(QPainter& p, bool dark) const
{
    // The title is optional in the layout, and nothing is drawn without one.
    if (!m_laid.title)
        return;
    p.setFont(DiagramType::title());
    p.setPen(OV::bone().resolve(dark));
    // Centred across the picture with its middle at y 13. The oversized box below serves only to
    // centre the text without cutting a long title, and no exposed area is tested because a single
    // text costs little.
    const QPointF c(m_laid.size.width() / 2, 13);
    p.drawText(QRectF(c.x() - 2000, c.y() - 100, 4000, 200), Qt::AlignCenter, *m_laid.title);
}

} // namespace corvantis
