// Diagram texts as anyone may write them: parsing never fails and is all or nothing within the
// language's limits, and every chart it accepts lays out (flowcharts within the layout budget)
// into a drawing of finite size holding every node, wire and participant.
#include "support/FuzzInput.h"

#include "diagrams/DiagramParser.h"
#include "diagrams/FlowChartParser.h"
#include "diagrams/FlowLayoutEngine.h"
#include "diagrams/SequenceDiagramParser.h"
#include "diagrams/SequenceLayoutEngine.h"

#include <cmath>

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height())
        && r.width() >= 0 && r.height() >= 0;
}

bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Text measured as a plain monospaced face would be, so the layouts see ordinary sizes.
QSizeF measure(const QString& text)
{
    return QSizeF(6.5 * text.size(), 13);
}

void checkFlow(const FlowChart& chart)
{
    FUZZ_CHECK(chart.nodes.size() <= FlowChartParser::maxNodes);
    FUZZ_CHECK(chart.edges.size() <= FlowChartParser::maxEdges);
    if (!FlowLayoutEngine::withinBudget(chart))
        return;
    const FlowChartLayout layout = FlowLayoutEngine::layout(chart, {}, measure, measure);
    FUZZ_CHECK(layout.nodes.size() == chart.nodes.size());
    FUZZ_CHECK(layout.edges.size() == chart.edges.size());
    FUZZ_CHECK(std::isfinite(layout.size.width()) && std::isfinite(layout.size.height()));
    for (const auto& n : layout.nodes)
        FUZZ_CHECK(finite(n.frame));
    for (const auto& e : layout.edges) {
        for (const QPointF& p : e.points)
            FUZZ_CHECK(finite(p));
        if (e.labelFrame)
            FUZZ_CHECK(finite(*e.labelFrame));
    }
    for (const auto& s : layout.subgraphs)
        FUZZ_CHECK(finite(s.frame));
}

void checkSequence(const SequenceDiagram& diagram)
{
    FUZZ_CHECK(diagram.participants.size() <= SequenceDiagramParser::maxParticipants);
    const SequenceLayout layout = SequenceLayoutEngine::layout(
        diagram, {}, [](const QString& text, qreal size) { return QSizeF(0.6 * size * text.size(), size * 1.3); });
    FUZZ_CHECK(layout.lifelines.size() == diagram.participants.size());
    for (const auto& l : layout.lifelines)
        FUZZ_CHECK(finite(l.head));
    for (const auto& a : layout.arrows)
        for (const QPointF& p : a.points)
            FUZZ_CHECK(finite(p));
    for (const auto& n : layout.notes)
        FUZZ_CHECK(finite(n.frame));
    for (const auto& f : layout.frames)
        FUZZ_CHECK(finite(f.rect));
    for (const auto& a : layout.activations)
        FUZZ_CHECK(finite(a.rect));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Long texts only repeat what short ones show, and the limits keep the languages small.
    if (size > 8192)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Diagram> diagram = DiagramParser::parse(text);
    FUZZ_CHECK(DiagramParser::parse(text) == diagram);
    if (!diagram)
        return 0;
    if (const auto* flow = std::get_if<FlowChart>(&*diagram))
        checkFlow(*flow);
    else
        checkSequence(std::get<SequenceDiagram>(*diagram));
    return 0;
}
