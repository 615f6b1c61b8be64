/*
 * Turns a parsed diagram into a JSON tree whose arrays keep the order of the model's lists. The
 * entry point at the end looks at which kind of diagram it holds and passes it to the flowchart or
 * the sequence writer. Flowcharts come out flat, with nodes, edges and subgraphs tied together by
 * id, while sequence steps are written recursively because blocks hold steps of their own.
 */
#include "DiagramJson.h"

#include <QJsonArray>

using namespace corvantis;

namespace {

// Missing text becomes an explicit null, so the key stays in the object and absent text differs
// from empty text: an edge without a label gives null, one with an empty label gives "".
QJsonValue optionalText(const std::optional<QString>& s)
{
    return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null);
}

QJsonObject flowJson(const FlowChart& chart)
{
    QJsonArray nodes;
    for (const auto& n : chart.nodes)
        nodes.append(QJsonObject{{u"id"_qs, n.id}, {u"label"_qs, n.label}, {u"shape"_qs, toText(n.shape)}});
    QJsonArray edges;
    for (const auto& e : chart.edges)
        edges.append(QJsonObject{{u"from"_qs, e.from}, {u"to"_qs, e.to},
                                 {u"label"_qs, optionalText(e.label)}, {u"style"_qs, toText(e.style)},
                                 {u"head"_qs, toText(e.head)}, {u"tail"_qs, toText(e.tail)},
                                 {u"minSpan"_qs, e.minSpan}});
    // Nesting is told through the ids in children and parent, so no recursion is needed. A child
    // id may have no entry of its own in this array, since the parser leaves out subgraphs that
    // hold nothing but keeps them in the parent's list.
    QJsonArray subgraphs;
    for (const auto& s : chart.subgraphs)
        subgraphs.append(QJsonObject{{u"id"_qs, s.id}, {u"title"_qs, s.title},
                                     {u"members"_qs, QJsonArray::fromStringList(s.members)},
                                     {u"children"_qs, QJsonArray::fromStringList(s.children)},
                                     {u"parent"_qs, optionalText(s.parent)}});
    return {{u"kind"_qs, u"flow"_qs}, {u"direction"_qs, toText(chart.direction)},
            {u"nodes"_qs, nodes}, {u"edges"_qs, edges}, {u"subgraphs"_qs, subgraphs}};
}

QJsonArray stepsJson(const QList<SequenceDiagram::Step>& steps)
{
    QJsonArray out;
    for (const auto& step : steps) {
        // The lambda is instantiated once for each step type, and the type tests are settled at
        // compile time, so each branch may use members that the other types lack. s is a const
        // reference, so its type must be decayed before it can match a step type.
        std::visit(
            [&out](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, SequenceDiagram::Message>) {
                    out.append(QJsonObject{{u"type"_qs, u"message"_qs}, {u"from"_qs, s.from},
                                           {u"to"_qs, s.to}, {u"text"_qs, s.text},
                                           {u"style"_qs, toText(s.style)}, {u"head"_qs, toText(s.head)},
                                           {u"activatesTarget"_qs, s.activatesTarget},
                                           {u"deactivatesSource"_qs, s.deactivatesSource}});
                } else if constexpr (std::is_same_v<T, SequenceDiagram::Note>) {
                    out.append(QJsonObject{{u"type"_qs, u"note"_qs},
                                           {u"placement"_qs, toText(s.placement)},
                                           {u"participants"_qs, QJsonArray::fromStringList(s.participants)},
                                           {u"text"_qs, s.text}});
                } else if constexpr (std::is_same_v<T, SequenceDiagram::Block>) {
                    // Each section calls back into stepsJson, so blocks within blocks come out to
                    // whatever depth the model has.
                    QJsonArray sections;
                    for (const auto& section : s.sections)
                        sections.append(QJsonObject{{u"label"_qs, section.label},
                                                    {u"steps"_qs, stepsJson(section.steps)}});
                    out.append(QJsonObject{{u"type"_qs, u"block"_qs}, {u"kind"_qs, toText(s.kind)},
                                           {u"sections"_qs, sections}});
                } else if constexpr (std::is_same_v<T, SequenceDiagram::Activate>) {
                    out.append(QJsonObject{{u"type"_qs, u"activate"_qs}, {u"id"_qs, s.id}});
                } else {
                    // This branch has no type test. A new step type needs its own branch above, or
                    // it would be written as a deactivate if it has an id.
                    out.append(QJsonObject{{u"type"_qs, u"deactivate"_qs}, {u"id"_qs, s.id}});
                }
            },
            step);
    }
    return out;
}

QJsonObject sequenceJson(const SequenceDiagram& d)
{
    QJsonArray participants;
    for (const auto& p : d.participants)
        participants.append(QJsonObject{{u"id"_qs, p.id}, {u"label"_qs, p.label}, {u"actor"_qs, p.isActor}});
    return {{u"kind"_qs, u"sequence"_qs}, {u"title"_qs, optionalText(d.title)},
            {u"participants"_qs, participants}, {u"steps"_qs, stepsJson(d.steps)}};
}

} // namespace

QJsonObject diagramToJson(const Diagram& diagram)
{
    // get_if gives null when the diagram isn't a flowchart. The std::get after it throws if the
    // diagram is not a sequence either, so a third kind would not pass silently.
    if (const auto* chart = std::get_if<FlowChart>(&diagram))
        return flowJson(*chart);
    return sequenceJson(std::get<SequenceDiagram>(diagram));
}
