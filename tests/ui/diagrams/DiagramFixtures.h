#pragma once

#include "diagrams/Diagram.h"

#include <QString>

// Diagram texts and parsed diagrams shared by the view tests and the gallery.
namespace corvantis::diagramfixtures {

// The parsed diagram of a text, failing the running test when it does not parse.
Diagram parsed(const QString& text);
FlowChart flow(const QString& text);
SequenceDiagram sequence(const QString& text);

// Every node shape once (terminus included), left to right.
FlowChart everyShape();
// Nested and side-by-side groups with labelled, dotted and thick wires, crosses and rings.
QString groupedFlowText();
// Self loops, with and without labels.
QString selfLoopText();
// A small chart to be laid out in each direction.
QString directionText(const QString& header);
// Participants and an actor, notes, every block kind, activations and every head.
QString sequenceText();
// A state diagram with a composite state, start and end.
QString stateText();

} // namespace corvantis::diagramfixtures
