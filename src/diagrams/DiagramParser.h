#pragma once

#include "diagrams/Diagram.h"

#include <QStringView>
#include <optional>

// The one place that picks a diagram language: the first word of the first meaningful line
// decides, and the chosen language's answer is final (no second language is tried).
namespace corvantis::DiagramParser {

enum class Kind { flowchart, sequence, state };

std::optional<Diagram> parse(QStringView text);
Kind header(QStringView text);

} // namespace corvantis::DiagramParser
