#pragma once

#include "diagrams/FlowChart.h"
#include "diagrams/SequenceDiagram.h"

#include <variant>

namespace corvantis {

// A parsed diagram: a flowchart (state diagrams arrive here too, translated) or a sequence
// diagram. Equal when the case and its payload are equal.
using Diagram = std::variant<FlowChart, SequenceDiagram>;

} // namespace corvantis
