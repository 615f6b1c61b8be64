#pragma once

#include "diagrams/Diagram.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <variant>

namespace corvantis {

// One piece of an idea body: prose, a diagram block (parsed, or nothing when its text does
// not parse) or any other fenced code block.
struct IdeaBodySegment {
    struct Prose {
        QString text;
        bool operator==(const Prose&) const = default;
    };
    struct DiagramBlock {
        QString source;
        std::optional<Diagram> diagram;
        bool operator==(const DiagramBlock&) const = default;
    };
    struct Code {
        std::optional<QString> language;
        QString text;
        bool operator==(const Code&) const = default;
    };

    std::variant<Prose, DiagramBlock, Code> value;
    bool operator==(const IdeaBodySegment&) const = default;
};

namespace IdeaBodyParser {

// Info words (compared lower-cased) that mark a fenced block as a diagram.
const QSet<QString>& diagramLanguages();

// Cuts a body into prose, diagram and code segments in text order; never fails.
QList<IdeaBodySegment> segments(QStringView body);

} // namespace IdeaBodyParser

} // namespace corvantis
