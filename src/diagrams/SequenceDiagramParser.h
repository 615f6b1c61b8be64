#pragma once

#include "diagrams/SequenceDiagram.h"

#include <QStringView>
#include <optional>

// The sequence-diagram text language: one statement per line, all or nothing.
namespace corvantis::SequenceDiagramParser {

inline constexpr qsizetype maxParticipants = 16;
inline constexpr qsizetype maxSteps = 240;
inline constexpr qsizetype maxOpenBlocks = 6;

std::optional<SequenceDiagram> parse(QStringView text);

} // namespace corvantis::SequenceDiagramParser
