/*
 * Supplies equality for blocks, hashing for whole sequence diagrams, and conversion between their
 * enums and text. A diagram's hash threads one seed through title, participants and steps, so
 * order matters. Steps and sections call each other to cover nested blocks. The name tables serve
 * both directions of the text conversion.
 */
#include "diagrams/SequenceDiagram.h"

#include "diagrams/DiagramHash.h"
#include "diagrams/DiagramText.h"

#include <QHashFunctions>
#include <array>

namespace corvantis {

namespace {

// Entries are found by the enum's numeric value, so these tables must follow the order of the
// enumerators. Inserting a kind in the middle means inserting its name at the same place.
constexpr std::array<const char16_t*, 7> kindNames{u"loop", u"alt", u"opt", u"par",
                                                   u"critical", u"breakOut", u"rect"};
constexpr std::array<const char16_t*, 2> styleNames{u"solid", u"dotted"};
constexpr std::array<const char16_t*, 4> headNames{u"none", u"filled", u"open", u"cross"};
constexpr std::array<const char16_t*, 3> placementNames{u"left", u"right", u"over"};

} // namespace

bool SequenceDiagram::Block::operator==(const Block& other) const
{
    // Comparing sections compares their steps, which may hold blocks again, so this reaches down
    // through the nesting.
    return kind == other.kind && sections == other.sections;
}

size_t qHash(const SequenceDiagram::Participant& p, size_t seed)
{
    return qHashMulti(seed, p.id, p.label, p.isActor);
}

size_t qHash(const SequenceDiagram::Message& m, size_t seed)
{
    return qHashMulti(seed, m.from, m.to, m.text, int(m.style), int(m.head), m.activatesTarget,
                      m.deactivatesSource);
}

size_t qHash(const SequenceDiagram::Note& n, size_t seed)
{
    seed = qHashMulti(seed, int(n.placement));
    seed = DiagramHash::texts(n.participants, seed);
    return qHashMulti(seed, n.text);
}

size_t qHash(const SequenceDiagram::Step& step, size_t seed)
{
    // The case goes in before the payload, so activate A and deactivate A differ.
    seed = qHashMulti(seed, int(step.index()));
    return std::visit(
        [seed](const auto& payload) -> size_t {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, SequenceDiagram::Block>) {
                // Kind and section count go in first, so an empty alt and an empty opt feed
                // different values into the hash.
                size_t s = qHashMulti(seed, int(payload.kind), payload.sections.size());
                for (const auto& section : payload.sections)
                    s = qHash(section, s);
                return s;
            } else if constexpr (std::is_same_v<T, SequenceDiagram::Activate>
                                 || std::is_same_v<T, SequenceDiagram::Deactivate>) {
                // Both kinds carry just an id; the index mixed in above is what separates them.
                return qHashMulti(seed, payload.id);
            } else {
                return qHash(payload, seed);
            }
        },
        step);
}

size_t qHash(const SequenceDiagram::Section& s, size_t seed)
{
    // The step count marks where a section ends. Without it, moving a step from one section to the
    // next could feed in the same sequence of values.
    seed = qHashMulti(seed, s.label, s.steps.size());
    for (const auto& step : s.steps)
        seed = qHash(step, seed);
    return seed;
}

size_t qHash(const SequenceDiagram& d, size_t seed)
{
    seed = DiagramHash::optionalText(d.title, seed);
    seed = qHashMulti(seed, d.participants.size());
    for (const auto& p : d.participants)
        seed = qHash(p, seed);
    seed = qHashMulti(seed, d.steps.size());
    for (const auto& step : d.steps)
        seed = qHash(step, seed);
    return seed;
}

// The value indexes the table without a range check, so it must be a declared enumerator.
QString toText(SequenceDiagram::BlockKind k) { return QString::fromUtf16(kindNames[size_t(k)]); }
QString toText(SequenceDiagram::LineStyle s) { return QString::fromUtf16(styleNames[size_t(s)]); }
QString toText(SequenceDiagram::Head h) { return QString::fromUtf16(headNames[size_t(h)]); }
QString toText(SequenceDiagram::NotePlacement p)
{
    return QString::fromUtf16(placementNames[size_t(p)]);
}

std::optional<SequenceDiagram::BlockKind> blockKindFromText(QStringView text)
{
    // Reads the same table that toText writes from, so the two directions stay in step when a name
    // changes.
    return DiagramText::fromNames<SequenceDiagram::BlockKind>(text, kindNames);
}
std::optional<SequenceDiagram::LineStyle> sequenceLineStyleFromText(QStringView text)
{
    return DiagramText::fromNames<SequenceDiagram::LineStyle>(text, styleNames);
}
std::optional<SequenceDiagram::Head> headFromText(QStringView text)
{
    return DiagramText::fromNames<SequenceDiagram::Head>(text, headNames);
}
std::optional<SequenceDiagram::NotePlacement> notePlacementFromText(QStringView text)
{
    return DiagramText::fromNames<SequenceDiagram::NotePlacement>(text, placementNames);
}

} // namespace corvantis
