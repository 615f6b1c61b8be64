#pragma once

#include "diagrams/FlowChart.h"

#include <QSet>
#include <QStringList>
#include <QStringView>
#include <optional>

// State diagrams have no model of their own: their text becomes a flowchart (states are
// nodes, composite states subgraphs, "[*]" start and end nodes, transitions arrows).
namespace corvantis::StateDiagramTranslator {

struct StateDeclaration {
    QString id;
    std::optional<QString> label;
    FlowChart::NodeShape shape = FlowChart::NodeShape::rounded;
    bool opensComposite = false;
    bool operator==(const StateDeclaration&) const = default;
};

std::optional<FlowChart> flowChart(QStringView text);

// The statement lines of a text: trimmed, comments and trailing ";" cut, notes dropped.
// Nothing when a line is too long to be diagram text.
std::optional<QStringList> meaningfulLines(QStringView text);
bool isIdentifier(QStringView text);
std::optional<StateDeclaration> stateDeclaration(QStringView line);
QSet<QString> compositeIds(const QStringList& lines);

} // namespace corvantis::StateDiagramTranslator
