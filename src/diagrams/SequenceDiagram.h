/*
 * Holds a sequence diagram as plain data: participants in column order, and a list of steps that
 * nests through blocks, whose sections hold steps of their own. Equality runs through the whole
 * tree, so two diagrams match only if their nesting matches too. The text functions pair each enum
 * with a spelling in both directions.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

namespace corvantis {

// A parsed sequence diagram: a plain value compared and hashed field by field, so it can
// key the layout cache.
struct SequenceDiagram {
    enum class BlockKind { loop, alt, opt, par, critical, breakOut, rect };
    enum class LineStyle { solid, dotted };
    enum class Head { none, filled, open, cross };
    enum class NotePlacement { left, right, over };

    struct Participant {
        QString id;
        QString label;
        bool isActor = false;
        bool operator==(const Participant&) const = default;
    };

    struct Message {
        QString from;
        QString to;
        QString text;
        LineStyle style = LineStyle::solid;
        Head head = Head::filled;
        // Set by a + before the receiver, as in A->>+B; the layout then opens a bar on B.
        bool activatesTarget = false;
        // Set by a - before the receiver, as in B->>-A; it ends a bar on the sender B, not on the
        // A it stands beside.
        bool deactivatesSource = false;
        bool operator==(const Message&) const = default;
    };

    struct Note {
        NotePlacement placement = NotePlacement::over;
        QStringList participants;
        QString text;
        bool operator==(const Note&) const = default;
    };

    // Declared ahead because Block and Section contain each other; QList can be named with a type
    // that is completed later.
    struct Section;
    struct Block {
        BlockKind kind = BlockKind::loop;
        QList<Section> sections;
        // Not defaulted here like its neighbours, because comparing the sections needs Section to
        // be complete.
        bool operator==(const Block&) const;
    };
    struct Activate {
        QString id;
        bool operator==(const Activate&) const = default;
    };
    struct Deactivate {
        QString id;
        bool operator==(const Deactivate&) const = default;
    };

    // One step, top to bottom; blocks hold sections that hold further steps.
    using Step = std::variant<Message, Note, Block, Activate, Deactivate>;

    struct Section {
        QString label;
        QList<Step> steps;
        bool operator==(const Section&) const = default;
    };

    std::optional<QString> title;
    // List order is column order, left to right.
    QList<Participant> participants;
    QList<Step> steps;

    bool operator==(const SequenceDiagram&) const = default;
};

size_t qHash(const SequenceDiagram::Participant& p, size_t seed = 0);
size_t qHash(const SequenceDiagram::Message& m, size_t seed = 0);
size_t qHash(const SequenceDiagram::Note& n, size_t seed = 0);
size_t qHash(const SequenceDiagram::Step& step, size_t seed = 0);
size_t qHash(const SequenceDiagram::Section& s, size_t seed = 0);
size_t qHash(const SequenceDiagram& d, size_t seed = 0);

QString toText(SequenceDiagram::BlockKind kind);
QString toText(SequenceDiagram::LineStyle style);
QString toText(SequenceDiagram::Head head);
QString toText(SequenceDiagram::NotePlacement placement);
std::optional<SequenceDiagram::BlockKind> blockKindFromText(QStringView text);
std::optional<SequenceDiagram::LineStyle> sequenceLineStyleFromText(QStringView text);
std::optional<SequenceDiagram::Head> headFromText(QStringView text);
std::optional<SequenceDiagram::NotePlacement> notePlacementFromText(QStringView text);

} // namespace corvantis
