/*
 * Estimates how many bytes diagrams and their layouts occupy by adding fixed structure sizes to
 * the text and lists they own. The overloads build on each other: charts and layouts sum their
 * elements, and these end in the string and string list versions. Sequence steps are walked
 * recursively, because blocks contain further steps.
 */
#include "diagrams/LayoutBytes.h"

#include <type_traits>
#include <variant>

namespace corvantis::LayoutBytes {

namespace {

constexpr qsizetype kHeader = 32;  // a shared container's header and bookkeeping

// Counts one list of steps including its header. Blocks call it again for their sections, so
// nested lists add their own headers.
qsizetype steps(const QList<SequenceDiagram::Step>& list)
{
    qsizetype n = kHeader + list.size() * qsizetype(sizeof(SequenceDiagram::Step));
    for (const auto& step : list) {
        std::visit(
            [&](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, SequenceDiagram::Message>)
                    n += of(s.from) + of(s.to) + of(s.text);
                else if constexpr (std::is_same_v<T, SequenceDiagram::Note>)
                    n += of(s.participants) + of(s.text);
                else if constexpr (std::is_same_v<T, SequenceDiagram::Block>)
                    for (const auto& section : s.sections)
                        n += of(section.label) + steps(section.steps);
                else
                    n += of(s.id);
            },
            step);
    }
    return n;
}

} // namespace

qsizetype of(const QString& text)
{
    // QString stores UTF-16, two bytes per unit: "abc" counts as 32 + 6 = 38.
    return kHeader + 2 * text.size();
}

qsizetype of(const QStringList& lines)
{
    // The string objects in the list are counted here and their text below, so neither is counted
    // twice.
    qsizetype n = kHeader + lines.size() * qsizetype(sizeof(QString));
    for (const QString& l : lines)
        n += of(l);
    return n;
}

qsizetype of(const FlowChart& chart)
{
    // One header each for the nodes, edges and subgraphs lists.
    qsizetype n = 3 * kHeader;
    for (const auto& node : chart.nodes)
        n += qsizetype(sizeof(node)) + of(node.id) + of(node.label);
    for (const auto& edge : chart.edges)
        n += qsizetype(sizeof(edge)) + of(edge.from) + of(edge.to) + (edge.label ? of(*edge.label) : 0);
    for (const auto& sg : chart.subgraphs)
        n += qsizetype(sizeof(sg)) + of(sg.id) + of(sg.title) + of(sg.members) + of(sg.children);
    return n;
}

qsizetype of(const FlowChartLayout& layout)
{
    qsizetype n = qsizetype(sizeof(layout)) + 3 * kHeader;
    for (const auto& node : layout.nodes)
        n += qsizetype(sizeof(node)) + of(node.node.id) + of(node.node.label) + of(node.lines);
    for (const auto& edge : layout.edges)
        n += qsizetype(sizeof(edge)) + of(edge.edge.from) + of(edge.edge.to)
            + (edge.edge.label ? of(*edge.edge.label) : 0) + kHeader
            + edge.points.size() * qsizetype(sizeof(QPointF)) + of(edge.labelLines);
    for (const auto& sg : layout.subgraphs)
        n += qsizetype(sizeof(sg)) + of(sg.subgraph.id) + of(sg.subgraph.title) + of(sg.subgraph.members)
            + of(sg.subgraph.children);
    return n;
}

qsizetype of(const SequenceDiagram& diagram)
{
    // This header stands for the participants list; steps adds the one for its own list.
    qsizetype n = kHeader + (diagram.title ? of(*diagram.title) : 0);
    for (const auto& p : diagram.participants)
        n += qsizetype(sizeof(p)) + of(p.id) + of(p.label);
    return n + steps(diagram.steps);
}

qsizetype of(const SequenceLayout& layout)
{
    // Five headers for lifelines, arrows, notes, frames and activations. Activations are counted
    // by size alone at the end.
    qsizetype n = qsizetype(sizeof(layout)) + 5 * kHeader + (layout.title ? of(*layout.title) : 0);
    for (const auto& l : layout.lifelines)
        n += qsizetype(sizeof(l)) + of(l.participant.id) + of(l.participant.label) + of(l.lines);
    for (const auto& a : layout.arrows)
        n += qsizetype(sizeof(a)) + of(a.message.from) + of(a.message.to) + of(a.message.text) + kHeader
            + a.points.size() * qsizetype(sizeof(QPointF)) + of(a.labelLines);
    for (const auto& note : layout.notes)
        n += qsizetype(sizeof(note)) + of(note.note.participants) + of(note.note.text) + of(note.lines);
    for (const auto& f : layout.frames) {
        n += qsizetype(sizeof(f)) + of(f.label) + kHeader;
        for (const auto& d : f.dividers)
            n += qsizetype(sizeof(d)) + of(d.label);
    }
    return n + layout.activations.size() * qsizetype(sizeof(SequenceLayout::Activation));
}

} // namespace corvantis::LayoutBytes
