/*
 * Places a sequence diagram using text sizes from the caller's measure function. Build fixes the
 * columns first, widening gaps to fit message labels, then walks the steps downward while m_y
 * marks where the next one starts. Messages, notes and blocks advance m_y; activations only record
 * where a bar begins, and a bar is emitted when it closes or when the walk is over. The total size
 * is taken last, from what was placed. cached puts a shared memo in front of layout, keyed by
 * diagram, metrics, site and a fingerprint of the measure function.
 */
#include "diagrams/SequenceLayoutEngine.h"

#include "diagrams/LayoutBytes.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace corvantis::SequenceLayoutEngine {

namespace {

using SD = SequenceDiagram;

// Splitting an empty string would give one empty line, which would take up a line's height; an
// empty list takes none.
QStringList labelLinesOf(const QString& text)
{
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

class Build {
public:
    Build(const SD& diagram, const Metrics& metrics, const Measure& measure)
        : m_diagram(diagram), m_m(metrics), m_measure(measure)
    {
    }

    SequenceLayout run();

    // Shared with the free wrapping function.
    static QStringList wrap(const QString& text, const Metrics& m, const Measure& measure);

private:
    qreal lineHeight(qreal size) const { return m_measure(QStringLiteral("Xg"), size).height(); }
    // Gaps lie only between lines: three lines of height 10 with a lineGap of 2 need 34. The max
    // keeps zero lines at height 0.
    qreal textHeight(qsizetype lines, qreal size) const
    {
        return qreal(lines) * lineHeight(size) + qreal(std::max<qsizetype>(lines - 1, 0)) * m_m.lineGap;
    }
    qreal widest(const QStringList& lines, qreal size) const
    {
        qreal w = 0;
        for (const QString& l : lines)
            w = std::max(w, m_measure(l, size).width());
        return w;
    }
    qreal labelWidth(const QString& text) const { return widest(labelLinesOf(text), m_m.labelSize); }
    qreal centreOf(const QString& id) const { return m_centre.value(id, 0); }
    // The x where an arrow meets a participant: side is 1 for right and -1 for left, and with no
    // open bar it is the lifeline itself. With barWidth 10 and two open bars the right edge is
    // centre + 10, just where closeBar ends the bar at level 1.
    qreal barEdge(const QString& id, int side) const
    {
        const qsizetype k = m_open.value(id).size();
        return centreOf(id) + side * qreal(k) * m_m.barWidth / 2;
    }

    void layoutColumns();
    void walk(const QList<SD::Step>& steps, int depth);
    void place(const SD::Message& message);
    void place(const SD::Note& note);
    void place(SD::BlockKind kind, const QList<SD::Section>& sections, int depth);
    void close(const QString& id, qreal y1);
    void closeBar(const QString& id, qreal y0, qreal y1, qsizetype level);
    static void allMessages(const QList<SD::Step>& steps, QList<SD::Message>& out);
    static void participantsIn(const QList<SD::Section>& sections, QSet<QString>& out);

    // Build keeps its own copies, so it does not depend on the lifetime of the caller's arguments.
    const SD m_diagram;
    const Metrics m_m;
    const Measure m_measure;
    QHash<QString, QStringList> m_headLines;
    QHash<QString, QSizeF> m_headSize;
    QHash<QString, qreal> m_centre;
    QHash<QString, int> m_slot;
    QList<SequenceLayout::Arrow> m_arrows;
    QList<SequenceLayout::NoteBox> m_notes;
    QList<SequenceLayout::Frame> m_frames;
    QList<SequenceLayout::Activation> m_activations;
    // Start y of the bars still open for each id, oldest first. close erases a list once it is
    // empty, so an entry means at least one open bar.
    QHash<QString, QList<qreal>> m_open;
    // Where the next step starts. Each place method reads it first and leaves it below what it has
    // drawn.
    qreal m_y = 0;
};

// Flattens the messages out of nested blocks, since labels inside a block need column room just as
// those outside do.
void Build::allMessages(const QList<SD::Step>& steps, QList<SD::Message>& out)
{
    for (const SD::Step& step : steps) {
        if (const auto* m = std::get_if<SD::Message>(&step))
            out.append(*m);
        else if (const auto* b = std::get_if<SD::Block>(&step))
            for (const auto& section : b->sections)
                allMessages(section.steps, out);
    }
}

// Collects ids from the nested blocks too, so an outer frame spans the participants of its inner
// ones.
void Build::participantsIn(const QList<SD::Section>& sections, QSet<QString>& out)
{
    for (const auto& section : sections) {
        for (const SD::Step& step : section.steps) {
            if (const auto* m = std::get_if<SD::Message>(&step)) {
                out.insert(m->from);
                out.insert(m->to);
            } else if (const auto* n = std::get_if<SD::Note>(&step)) {
                for (const QString& id : n->participants)
                    out.insert(id);
            } else if (const auto* b = std::get_if<SD::Block>(&step)) {
                participantsIn(b->sections, out);
            } else if (const auto* a = std::get_if<SD::Activate>(&step)) {
                out.insert(a->id);
            } else if (const auto* d = std::get_if<SD::Deactivate>(&step)) {
                out.insert(d->id);
            }
        }
    }
}

// Sets the head sizes and the centre x of every column. It must run before walk, whose place
// methods look up the centres and skip ids that have none.
void Build::layoutColumns()
{
    const auto& ps = m_diagram.participants;
    QList<qreal> widths;
    for (int i = 0; i < ps.size(); ++i) {
        const QStringList lines = ps[i].label.split(u'\n');
        m_headLines.insert(ps[i].id, lines);
        const qreal w = std::ceil(std::max(m_m.headMinWidth, 2 * m_m.headPadH + widest(lines, m_m.bodySize)));
        const qreal h = std::ceil(2 * m_m.headPadV + textHeight(lines.size(), m_m.bodySize));
        m_headSize.insert(ps[i].id, QSizeF(w, h));
        // A repeated id keeps its first column.
        if (!m_slot.contains(ps[i].id))
            m_slot.insert(ps[i].id, i);
        widths.append(w);
    }
    const qsizetype n = ps.size();
    QList<qreal> gaps;
    // gaps[i] is the distance between the centres of columns i and i + 1: heads 100 and 60 wide
    // with a columnGap of 40 give 50 + 40 + 30 = 120.
    for (qsizetype i = 0; i + 1 < n; ++i)
        gaps.append(widths[i] / 2 + m_m.columnGap + widths[i + 1] / 2);

    QList<SD::Message> messages;
    allMessages(m_diagram.steps, messages);
    // Gaps only ever grow here, so a label that was given room keeps it while later messages are
    // handled.
    for (const SD::Message& msg : messages) {
        if (!m_slot.contains(msg.from) || !m_slot.contains(msg.to))
            continue;
        const qreal need = widest(msg.text.split(u'\n'), m_m.labelSize) + m_m.labelPadH;
        const int a = m_slot.value(msg.from);
        const int b = m_slot.value(msg.to);
        if (a != b) {
            const int lo = std::min(a, b);
            const int hi = std::max(a, b);
            qreal sum = 0;
            for (int g = lo; g < hi; ++g)
                sum += gaps[g];
            if (need > sum) {
                // The shortfall is shared evenly by the gaps the message crosses: a need of 300
                // over two gaps of 120 adds 30 to each.
                const qreal grow = (need - sum) / qreal(hi - lo);
                for (int g = lo; g < hi; ++g)
                    gaps[g] += grow;
            }
        } else if (n >= 2) {
            // A loop uses the gap to the right of its column. The last column has none, so the gap
            // before it is taken: with n = 3 and a = 2, g is 1. A single participant has no gaps
            // at all, hence the test for n >= 2.
            const qsizetype g = std::min<qsizetype>(a, n - 2);
            gaps[g] = std::max(gaps[g], need + m_m.selfLoopWidth);
        }
    }

    // Starting at half the first head's width puts that head's left edge at framePadX.
    qreal x = n > 0 ? m_m.framePadX + widths[0] / 2 : 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!m_centre.contains(ps[i].id))
            m_centre.insert(ps[i].id, x);
        if (i + 1 < n)
            x += gaps[i];
    }
}

// Level 0 is centred on the lifeline, and each further level shifts right by half a bar, so nested
// bars overlap but stay visible. The height is at least 6: activate followed at once by deactivate
// gives y1 - y0 = -2, which would otherwise be a negative height.
void Build::closeBar(const QString& id, qreal y0, qreal y1, qsizetype level)
{
    const qreal x = centreOf(id) - m_m.barWidth / 2 + qreal(level) * m_m.barWidth / 2;
    m_activations.append({QRectF(x, y0, m_m.barWidth, std::max<qreal>(6, y1 - y0))});
}

// Ends the newest open bar of a participant; a deactivation with nothing open is ignored.
void Build::close(const QString& id, qreal y1)
{
    auto it = m_open.find(id);
    if (it == m_open.end() || it->isEmpty())
        return;
    const qreal y0 = it->takeLast();
    // After takeLast the remaining count is this bar's level: closing the second of two gives 1.
    closeBar(id, y0, y1, it->size());
    if (it->isEmpty())
        m_open.erase(it);
}

// Draws one message and moves m_y below it. If either end has no column, nothing is drawn and m_y
// stays put.
void Build::place(const SD::Message& message)
{
    if (!m_centre.contains(message.from) || !m_centre.contains(message.to))
        return;
    const qreal fromX = centreOf(message.from);
    const qreal toX = centreOf(message.to);
    const QStringList lines = labelLinesOf(message.text);
    const qreal labelHeight = lines.isEmpty() ? 0 : textHeight(lines.size(), m_m.labelSize);
    SequenceLayout::Arrow arrow{message, {}, {}, lines};
    if (message.from != message.to) {
        const qreal rowY = m_y + labelHeight + 6;
        // The new bar is opened before barEdge is asked, so the arrow stops at the bar's edge and
        // not at the lifeline behind it.
        if (message.activatesTarget)
            m_open[message.to].append(rowY - 2);
        const int d = toX > fromX ? 1 : -1;
        const qreal start = barEdge(message.from, d);
        const qreal end = barEdge(message.to, -d);
        arrow.points = {QPointF(start, rowY), QPointF(end, rowY)};
        // With m_y at 100 and a label 20 high, rowY is 126 and the centre 111, so the label spans
        // 101 to 121 and ends 5 above the arrow.
        arrow.labelAt = QPointF((start + end) / 2, rowY - labelHeight / 2 - 5);
        m_arrows.append(arrow);
        m_y = rowY + m_m.messageGap - 6;
        // Closed only after the arrow's start was computed, so the arrow still leaves from the
        // edge of the bar it ends.
        if (message.deactivatesSource)
            close(message.from, rowY + 4);
        return;
    }
    const qreal top = m_y + std::max<qreal>(labelHeight, 0) + 6;
    const qreal right = fromX + m_m.selfLoopWidth;
    // Opened before edge is computed, so the loop leaves from and returns to the new bar.
    if (message.activatesTarget)
        m_open[message.to].append(top - 2);
    const qreal bottom = top + 0.55 * m_m.selfLoopHeight;
    const qreal edge = barEdge(message.from, 1);
    arrow.points = {QPointF(edge, top), QPointF(right, top), QPointF(right, bottom), QPointF(edge, bottom)};
    // labelAt is a centre, so half the label's width is added to make the text begin 8 to the
    // right of the loop.
    arrow.labelAt = QPointF(right + 8 + labelWidth(message.text) / 2, (top + bottom) / 2);
    m_arrows.append(arrow);
    m_y = bottom + 0.6 * m_m.messageGap;
    if (message.deactivatesSource)
        close(message.from, bottom + 4);
}

// Breaks greedily at spaces, measuring at bodySize, and keeps the text's own line breaks. A single
// word wider than the limit stays whole on its line, so a note can end up wider than noteMaxWidth.
// Blank paragraphs are dropped.
QStringList Build::wrap(const QString& text, const Metrics& m, const Measure& measure)
{
    QStringList lines;
    const qreal limit = m.noteMaxWidth - 2 * m.notePad;
    for (const QString& paragraph : text.split(u'\n')) {
        const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        QString line = words.front();
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString candidate = line + u' ' + words[i];
            if (measure(candidate, m.bodySize).width() <= limit) {
                line = candidate;
            } else {
                lines.append(line);
                line = words[i];
            }
        }
        lines.append(line);
    }
    // Text with no words still gives one line, so a note box keeps a line's height.
    if (lines.isEmpty())
        lines.append(text);
    return lines;
}

// Sets the box against the outermost centres among the note's participants and moves m_y past it.
// When none of them has a column, the note is left out and m_y does not change.
void Build::place(const SD::Note& note)
{
    const QStringList lines = wrap(note.text, m_m, m_measure);
    qreal width = widest(lines, m_m.bodySize) + 2 * m_m.notePad;
    const qreal height = textHeight(lines.size(), m_m.bodySize) + 2 * m_m.notePad;
    bool any = false;
    qreal lo = 0;
    qreal hi = 0;
    for (const QString& id : note.participants) {
        if (!m_centre.contains(id))
            continue;
        const qreal c = m_centre.value(id);
        // The first known id sets both bounds; starting from 0 would pull lo to the left edge.
        lo = any ? std::min(lo, c) : c;
        hi = any ? std::max(hi, c) : c;
        any = true;
    }
    if (!any)
        return;
    qreal x = 0;
    switch (note.placement) {
    case SD::NotePlacement::left:
        x = lo - width - 2 * m_m.notePad;
        break;
    case SD::NotePlacement::right:
        x = hi + 2 * m_m.notePad;
        break;
    case SD::NotePlacement::over:
        // The box covers all the lifelines it names plus an overhang: text width 100 over centres
        // 200 apart gives 240, 20 beyond each. For one participant the span is 0 and the width
        // stays 100. x is computed after the widening so the box stays centred.
        width = std::max(width, (hi - lo) + 0.4 * width);
        x = (lo + hi) / 2 - width / 2;
        break;
    }
    m_notes.append({note, QRectF(x, m_y, width, height), lines});
    m_y += height + m_m.noteGap;
}

// Walks the sections first and builds the frame afterwards, because its bottom is known only then.
// Inner frames are therefore appended to m_frames before the one around them.
void Build::place(SD::BlockKind kind, const QList<SD::Section>& sections, int depth)
{
    const qreal top = m_y;
    m_y += m_m.frameHeader + m_m.framePadTop;
    QList<SequenceLayout::Divider> dividers;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // The first section has no divider; its label becomes the frame's. With framePadTop at 12,
        // a divider sits 6 below the steps before it and 12 above those after it.
        if (i > 0) {
            dividers.append({m_y + m_m.framePadTop / 2, sections[i].label});
            m_y += 1.5 * m_m.framePadTop;
        }
        walk(sections[i].steps, depth + 1);
    }
    m_y += m_m.framePadBottom;
    const qreal bottom = m_y;

    QSet<QString> ids;
    participantsIn(sections, ids);
    bool any = false;
    qreal left = 0;
    qreal right = 0;
    // A QSet has no fixed order, but taking the minimum and maximum gives the same bounds in any
    // order.
    for (const QString& id : ids) {
        if (!m_centre.contains(id))
            continue;
        const qreal c = m_centre.value(id);
        left = any ? std::min(left, c) : c;
        right = any ? std::max(right, c) : c;
        any = true;
    }
    // A block that names no known participant spans all columns. front and back need a non-empty
    // list, which layout ensures before it creates a Build.
    if (!any) {
        left = centreOf(m_diagram.participants.front().id);
        right = centreOf(m_diagram.participants.back().id);
    }
    const qreal inset = m_m.framePadX + 4 * depth;
    const qreal x0 = left - inset - 20;
    const qreal x1 = right + inset + 20;
    m_frames.append({kind, QRectF(x0, top, x1 - x0, bottom - top),
                     sections.isEmpty() ? QString() : sections.front().label, dividers, depth});
    m_y = bottom + m_m.noteGap;
}

// Dispatches the steps in order; a block comes back here through place with depth + 1. Activate
// and Deactivate leave m_y alone, so they take no vertical room.
void Build::walk(const QList<SD::Step>& steps, int depth)
{
    for (const SD::Step& step : steps) {
        if (const auto* m = std::get_if<SD::Message>(&step))
            place(*m);
        else if (const auto* n = std::get_if<SD::Note>(&step))
            place(*n);
        else if (const auto* b = std::get_if<SD::Block>(&step))
            place(b->kind, b->sections, depth);
        else if (const auto* a = std::get_if<SD::Activate>(&step))
            m_open[a->id].append(m_y + 4);
        else if (const auto* d = std::get_if<SD::Deactivate>(&step))
            close(d->id, m_y + 2);
    }
}

SequenceLayout Build::run()
{
    layoutColumns();
    SequenceLayout out;
    out.title = m_diagram.title;
    qreal tallest = 0;
    for (const auto& size : std::as_const(m_headSize))
        tallest = std::max(tallest, size.height());
    const bool anyActor = std::any_of(m_diagram.participants.begin(), m_diagram.participants.end(),
                                      [](const SD::Participant& p) { return p.isActor; });
    // The tallest head decides where the lifelines start, with room above for a title and the
    // actor mark only when they are present.
    out.lifelineTop = tallest + (m_diagram.title ? m_m.titleHeight : 0) + (anyActor ? m_m.actorPip : 0);
    m_y = out.lifelineTop + m_m.topGap;

    walk(m_diagram.steps, 0);

    // Bars still open close at the end in participant order (then any other id in text
    // order), so the same diagram always gives the same list.
    QStringList order;
    for (const auto& p : m_diagram.participants)
        order.append(p.id);
    // Hash keys come in no fixed order, so they are sorted. The list repeats participants already
    // in order, which does no harm: the first pass removes their entry and the second finds
    // nothing.
    QStringList rest = m_open.keys();
    rest.sort();
    order.append(rest);
    for (const QString& id : std::as_const(order)) {
        const auto it = m_open.constFind(id);
        if (it == m_open.constEnd())
            continue;
        // j runs from the oldest bar up, so it equals the level the bar would have had if closed
        // one by one.
        for (qsizetype j = 0; j < it->size(); ++j)
            closeBar(id, it->at(j), m_y, j);
        m_open.remove(id);
    }

    // Tracks the rightmost edge of heads, frames, notes, arrows and labels, since a self loop or a
    // note can reach beyond the last column.
    qreal extent = 0;
    for (const auto& p : m_diagram.participants) {
        const qreal x = centreOf(p.id);
        const QSizeF size = m_headSize.value(p.id);
        const QStringList lines = m_headLines.value(p.id);
        // Heads are set with their bottoms on lifelineTop, so shorter ones start lower than the
        // tallest.
        SequenceLayout::Lifeline life{p, QRectF(x - size.width() / 2, out.lifelineTop - size.height(), size.width(), size.height()),
                                      x, lines.isEmpty() ? QStringList{p.label} : lines};
        extent = std::max(extent, life.head.right());
        out.lifelines.append(life);
    }
    out.lifelineBottom = m_y + m_m.bottomGap;
    for (const auto& f : std::as_const(m_frames))
        extent = std::max(extent, f.rect.right());
    for (const auto& n : std::as_const(m_notes))
        extent = std::max(extent, n.frame.right());
    for (const auto& a : std::as_const(m_arrows)) {
        for (const QPointF& p : a.points)
            extent = std::max(extent, p.x());
        if (!a.labelLines.isEmpty())
            extent = std::max(extent, a.labelAt.x() + widest(a.labelLines, m_m.labelSize) / 2 + 6);
    }
    out.size = QSizeF(std::ceil(extent + m_m.framePadX), std::ceil(m_y + m_m.bottomGap));
    out.arrows = m_arrows;
    out.notes = m_notes;
    out.frames = m_frames;
    out.activations = m_activations;
    return out;
}

} // namespace

// Spells out the metrics as text for the cache key. A metric that layout uses has to appear here,
// or a change to it could bring back a layout made with the old value.
QString describe(const Metrics& m)
{
    return QStringLiteral("headPadH %1 headPadV %2 headMinWidth %3 columnGap %4 topGap %5 "
                          "messageGap %6 selfLoopHeight %7 selfLoopWidth %8 notePad %9 ")
               .arg(m.headPadH).arg(m.headPadV).arg(m.headMinWidth).arg(m.columnGap).arg(m.topGap)
               .arg(m.messageGap).arg(m.selfLoopHeight).arg(m.selfLoopWidth).arg(m.notePad)
        + QStringLiteral("noteGap %1 noteMaxWidth %2 frameHeader %3 framePadTop %4 "
                         "framePadBottom %5 framePadX %6 barWidth %7 bottomGap %8 titleHeight %9 ")
              .arg(m.noteGap).arg(m.noteMaxWidth).arg(m.frameHeader).arg(m.framePadTop)
              .arg(m.framePadBottom).arg(m.framePadX).arg(m.barWidth).arg(m.bottomGap).arg(m.titleHeight)
        + QStringLiteral("actorPip %1 lineGap %2 labelPadH %3 bodySize %4 labelSize %5")
              .arg(m.actorPip).arg(m.lineGap).arg(m.labelPadH).arg(m.bodySize).arg(m.labelSize);
}

// Uses the same code as the layout, so lines broken here match those in a NoteBox for equal
// metrics and measure.
QStringList wrapNote(const QString& text, const Metrics& metrics, const Measure& measure)
{
    return Build::wrap(text, metrics, measure);
}

// Without participants there are no columns to place against, so only the title is kept and the
// size stays 0 by 0.
SequenceLayout layout(const SequenceDiagram& diagram, const Metrics& metrics, const Measure& measure)
{
    if (diagram.participants.isEmpty()) {
        SequenceLayout empty;
        empty.title = diagram.title;
        return empty;
    }
    return Build(diagram, metrics, measure).run();
}

// The diagram's hash becomes the seed for the other three fields, so all four affect the result.
size_t qHash(const MemoKey& key, size_t seed)
{
    seed = qHash(key.diagram, seed);
    return qHashMulti(seed, key.metrics, key.site, key.measureFingerprint);
}

namespace {
// Counts the key as well as the layout, since the key holds a full copy of the diagram.
qsizetype memoCost(const MemoKey& key, const SequenceLayout& layout)
{
    return LayoutBytes::of(key.diagram) + LayoutBytes::of(layout) + LayoutBytes::of(key.metrics)
        + LayoutBytes::of(key.site) + LayoutBytes::of(key.measureFingerprint);
}
} // namespace

// One instance is shared by all callers. It is built on the first call, and the language makes
// that construction happen once even if threads race to it.
DiagramLayoutMemo<MemoKey, SequenceLayout>& memo()
{
    static DiagramLayoutMemo<MemoKey, SequenceLayout> instance(64, memoByteBudget, &memoCost);
    return instance;
}

// The measure function cannot be compared, so its answers stand in for it: four probe strings at
// two sizes give eight measurements, taken on every call, even when the layout is already stored.
// site takes no part in the layout and goes only into the key.
SequenceLayout cached(const SequenceDiagram& diagram, const Metrics& metrics, const QString& site,
                      const Measure& measure)
{
    QString fingerprint;
    for (qreal size : {metrics.bodySize, metrics.labelSize}) {
        for (const char16_t* probe : {u"Xg", u"W", u"mmmm", u"0"}) {
            const QSizeF s = measure(QString::fromUtf16(probe), size);
            // 17 significant digits are enough to tell any two doubles apart, so even a tiny
            // change in a probe's size gives another key.
            fingerprint += QStringLiteral("%1x%2;").arg(s.width(), 0, 'g', 17).arg(s.height(), 0, 'g', 17);
        }
    }
    const MemoKey key{diagram, describe(metrics), site, fingerprint};
    return memo().value(key, [&] { return layout(diagram, metrics, measure); });
}

} // namespace corvantis::SequenceLayoutEngine
