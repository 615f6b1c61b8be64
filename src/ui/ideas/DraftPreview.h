#pragma once

#include "diagrams/Diagram.h"

#include <QList>
#include <QString>
#include <optional>

namespace corvantis {

// One diagram fence of a draft that parses: its segment's position in the body (over all
// segments, prose and code included), the text inside the fence and the parsed diagram.
struct DraftDiagram {
    int id = 0;
    QString source;
    Diagram diagram;
    friend bool operator==(const DraftDiagram&, const DraftDiagram&) = default;
};

// What the editor's preview panel shows for one draft body: the fences that parse, in body
// order, and how many diagram fences do not.
struct DraftPreview {
    QList<DraftDiagram> diagrams;
    int unparsed = 0;

    static DraftPreview of(const QString& body);
    // Whether the body holds any diagram fence at all, parsed or not.
    bool shown() const { return unparsed > 0 || !diagrams.isEmpty(); }
    // "2 fences didn't parse — shown as text"; none when every fence parsed.
    std::optional<QString> warning() const;
};

} // namespace corvantis
