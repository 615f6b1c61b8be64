/*
 * Checks how sequence diagram text becomes participants, nested steps and an optional title, and
 * which texts are refused as a whole with an empty optional. The parse helpers put the header line
 * in front of a body, and onlyMessage goes through them to unwrap the message of a one-step
 * diagram. Many checks compare whole models, so they rest on the equality and hashing of
 * SequenceDiagram as much as on the parser.
 */
#include "diagrams/SequenceDiagramParser.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;
using SD = SequenceDiagram;

namespace {

std::optional<SD> parse(const QString& body)
{
    return SequenceDiagramParser::parse(u"sequenceDiagram\n"_qs + body);
}
std::optional<SD> parse(const char* body) { return parse(QString::fromUtf8(body)); }

// Reports with ADD_FAILURE because the ASSERT macros need a function returning void. The caller
// then goes on with a default message, so one bad line of a table does not stop the rest.
SD::Message onlyMessage(const char* body)
{
    const auto d = parse(body);
    if (!d || d->steps.size() != 1 || !std::holds_alternative<SD::Message>(d->steps[0])) {
        ADD_FAILURE() << "no single message: " << body;
        return {};
    }
    return std::get<SD::Message>(d->steps[0]);
}

} // namespace

TEST(SequenceDiagramParser, HeaderAndDeclarations)
{
    // A header with nothing after it is refused, while a single participant without any step is
    // enough for a diagram.
    EXPECT_FALSE(SequenceDiagramParser::parse(u"sequenceDiagram"));
    EXPECT_FALSE(SequenceDiagramParser::parse(u""));
    const auto one = parse("participant A");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->participants, (QList<SD::Participant>{{u"A"_qs, u"A"_qs, false}}));
    EXPECT_TRUE(one->steps.isEmpty());
    EXPECT_EQ(one->title, std::nullopt);

    const auto aliased = parse("participant A as Server<br>one\nA->>B: hi");
    ASSERT_TRUE(aliased);
    EXPECT_EQ(aliased->participants[0].label, u"Server\none"_qs);
    // The first " as " splits the line and the rest belongs to the label, so a later one is plain
    // text.
    EXPECT_EQ(parse("participant A as B as C")->participants[0],
              (SD::Participant{u"A"_qs, u"B as C"_qs, false}));
    // The word "as" must be in lower case here, although the keywords that start a line may be in
    // any case. A name of two words is refused without an alias but taken with one, as the next
    // case shows.
    for (const char* bad : {"participant", "participant A AS B", "participant Two words",
                            "participant  as X", "participant A as ", "participant\tA",
                            "sequenceDiagram"})
        EXPECT_FALSE(parse(bad)) << bad;

    const auto twoWords = parse("participant Two words as T");
    ASSERT_TRUE(twoWords);
    EXPECT_EQ(twoWords->participants[0].id, u"Two words"_qs);

    // The message creates B as a plain participant, the actor line then turns it into an actor,
    // and the later participant line does not turn it back.
    const auto actor = parse("A->>B: x\nactor B\nparticipant B");
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor->participants[1], (SD::Participant{u"B"_qs, u"B"_qs, true}));
}

TEST(SequenceDiagramParser, ArrowTable)
{
    const struct {
        const char* line;
        SD::LineStyle style;
        SD::Head head;
    } cases[] = {
        {"A-->>B", SD::LineStyle::dotted, SD::Head::filled},
        {"A--xB", SD::LineStyle::dotted, SD::Head::cross},
        {"A--)B", SD::LineStyle::dotted, SD::Head::open},
        {"A-->B", SD::LineStyle::dotted, SD::Head::none},
        {"A->>B", SD::LineStyle::solid, SD::Head::filled},
        {"A-xB", SD::LineStyle::solid, SD::Head::cross},
        {"A-)B", SD::LineStyle::solid, SD::Head::open},
        {"A->B", SD::LineStyle::solid, SD::Head::none},
    };
    for (const auto& c : cases) {
        const SD::Message m = onlyMessage(c.line);
        EXPECT_EQ(m.from, u"A"_qs) << c.line;
        EXPECT_EQ(m.to, u"B"_qs) << c.line;
        EXPECT_EQ(m.style, c.style) << c.line;
        EXPECT_EQ(m.head, c.head) << c.line;
        EXPECT_EQ(m.text, QString()) << c.line;
    }
    // The longest arrow wins even when a shorter one stands further left: the line splits at
    // "-->>", which leaves "A->B" as the sender's name.
    const SD::Message longest = onlyMessage("A->B-->>C: x");
    EXPECT_EQ(longest.from, u"A->B"_qs);
    EXPECT_EQ(longest.to, u"C"_qs);
    EXPECT_EQ(longest.head, SD::Head::filled);
}

TEST(SequenceDiagramParser, MessagesTextAndActivation)
{
    EXPECT_EQ(parse("A ->> B : hi"), parse("A->>B:hi"));
    // Only the first colon separates the receiver from the text.
    EXPECT_EQ(onlyMessage("A->>B: a: b").text, u"a: b"_qs);
    EXPECT_EQ(onlyMessage("A->>B: cut %% here").text, u"cut"_qs);
    EXPECT_EQ(onlyMessage("A->>B: one<br>two &lt;x&gt;").text, u"one\ntwo <x>"_qs);
    // The sign after the arrow acts on different ends: plus opens a bar on the receiver, minus
    // closes the one of the sender. Spaces may follow the sign.
    const SD::Message on = onlyMessage("A->>+ B: go");
    EXPECT_TRUE(on.activatesTarget);
    EXPECT_FALSE(on.deactivatesSource);
    EXPECT_EQ(on.to, u"B"_qs);
    const SD::Message off = onlyMessage("B-->>-A: back");
    EXPECT_TRUE(off.deactivatesSource);
    EXPECT_EQ(off.to, u"A"_qs);
    EXPECT_EQ(onlyMessage("A->>A: self").to, u"A"_qs);

    const auto d = parse("B->>A: x\nactivate A\ndeactivate A");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->participants[0].id, u"B"_qs) << "sender first";
    EXPECT_EQ(d->steps[1], SD::Step(SD::Activate{u"A"_qs}));
    EXPECT_EQ(d->steps[2], SD::Step(SD::Deactivate{u"A"_qs}));
    // Both steps hold the same name, so the hash has to take in which kind of step it is.
    EXPECT_NE(qHash(d->steps[1]), qHash(SD::Step(SD::Deactivate{u"A"_qs})));

    // With nothing after "->>" the shorter "->" still finds a receiver: the name ">".
    EXPECT_EQ(onlyMessage("A->>: x").to, u">"_qs);
    for (const char* bad : {"activate", "activate A B", "->>B", "A B", "hello",
                            "A ->> B C", "accTitle: x", "A->>B\nsequenceDiagram"})
        EXPECT_FALSE(parse(bad)) << bad;
    // These lines are accepted without stopping the parse; box needs no end here, unlike the
    // blocks below.
    EXPECT_TRUE(parse("accTitle x\nautonumber\nbox Aqua\nlinks A: {}\nA->>B"));
    // A lone carriage return stays inside its line and no name may hold it.
    EXPECT_FALSE(parse("A->>B\rC"));
}

TEST(SequenceDiagramParser, Notes)
{
    // The keywords match in any case, the space after "over" may be missing, and the text after
    // the colon may be empty.
    const auto d = parse("note over A,B: x\nnote left of A,,B: y\nnote right of C: \n"
                         "note overA: z\nNOTE LEFT OF A: w");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->steps.size(), 5);
    EXPECT_EQ(d->steps[0], SD::Step(SD::Note{SD::NotePlacement::over, {u"A"_qs, u"B"_qs}, u"x"_qs}));
    EXPECT_EQ(std::get<SD::Note>(d->steps[1]).participants, (QStringList{u"A"_qs, u"B"_qs}))
        << "the empty piece between commas is dropped";
    EXPECT_EQ(std::get<SD::Note>(d->steps[2]),
              (SD::Note{SD::NotePlacement::right, {u"C"_qs}, QString()}));
    EXPECT_EQ(std::get<SD::Note>(d->steps[3]).participants, QStringList{u"A"_qs});
    EXPECT_EQ(std::get<SD::Note>(d->steps[4]).placement, SD::NotePlacement::left);
    // The colon is required. A piece of only spaces between commas refuses the note, whereas the
    // wholly empty piece above is dropped.
    for (const char* bad : {"note over A", "note A: x", "note over A,  ,B: x", "note over : x",
                            "note above A: x"})
        EXPECT_FALSE(parse(bad)) << bad;
}

TEST(SequenceDiagramParser, Blocks)
{
    // A block is one step of its parent, and the steps inside it live in its sections. A block
    // without separators still has one section, which carries the label of the opening line.
    const auto loop = parse("loop Every minute\nA->>B: a\nB->>A: b\nend");
    ASSERT_TRUE(loop);
    ASSERT_EQ(loop->steps.size(), 1);
    const auto& block = std::get<SD::Block>(loop->steps[0]);
    EXPECT_EQ(block.kind, SD::BlockKind::loop);
    ASSERT_EQ(block.sections.size(), 1);
    EXPECT_EQ(block.sections[0].label, u"Every minute"_qs);
    EXPECT_EQ(block.sections[0].steps.size(), 2);

    const auto alt = parse("alt ok\nA->>B: a\nelse not ok\nB->>A: b\nend");
    ASSERT_TRUE(alt);
    const auto& sections = std::get<SD::Block>(alt->steps[0]).sections;
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[1].label, u"not ok"_qs);

    // Separators are not tied to the kind of block: else, and, and option each open a section
    // inside par, giving 1 + 3 = 4.
    const auto mixed = parse("par\nelse\nA->>B\nand x\noption y\nend");
    ASSERT_TRUE(mixed);
    const auto& three = std::get<SD::Block>(mixed->steps[0]).sections;
    ASSERT_EQ(three.size(), 4);
    EXPECT_TRUE(three[0].steps.isEmpty()) << "an empty first section is kept";

    const auto rect = parse("rect rgb(1, 2, 3)\nA->>B\nend");
    ASSERT_TRUE(rect);
    // The colour after rect is not kept as a label.
    EXPECT_EQ(std::get<SD::Block>(rect->steps[0]).sections[0].label, QString());
    EXPECT_EQ(std::get<SD::Block>(rect->steps[0]).kind, SD::BlockKind::rect);
    EXPECT_EQ(std::get<SD::Block>(parse("break x\nA->>B\nend")->steps[0]).kind,
              SD::BlockKind::breakOut);

    QString six;
    for (int i = 0; i < 6; ++i)
        six += u"opt\n"_qs;
    // Six ends close the six blocks. The refused text below adds a seventh block together with its
    // own end, so it is balanced and only its depth can be at fault.
    const QString ends = u"end\nend\nend\nend\nend\nend\n"_qs;
    EXPECT_TRUE(parse(six + u"A->>B\n"_qs + ends));
    EXPECT_FALSE(parse(six + u"opt\nA->>B\nend\n"_qs + ends));
    // A box opens no block, so the end in the last case has nothing to close.
    for (const char* bad : {"end", "else", "loop\nA->>B", "loop\nA->>B\nend\nend",
                            "loop\nA->>B\nend loop", "box\nA->>B\nend"})
        EXPECT_FALSE(parse(bad)) << bad;
}

TEST(SequenceDiagramParser, TitleAndEquality)
{
    // A title line without text gives an empty title, which differs from having none; of several
    // titles the last one counts.
    EXPECT_EQ(parse("title\nA->>B")->title, QString());
    EXPECT_EQ(parse("title One\ntitle Two words \nA->>B")->title, u"Two words"_qs);
    EXPECT_NE(parse("title\nA->>B"), parse("A->>B"));
    // Comments, blank lines and spacing leave no trace in the model.
    EXPECT_EQ(parse("%% c\n\nA  ->>  B :  x"), parse("A->>B:x"));
    EXPECT_NE(parse("A->>B"), parse("A->>B\nactor A"));
    EXPECT_NE(parse("A->>+B"), parse("A->>B"));
    EXPECT_EQ(qHash(*parse("loop x\nA->>B\nend")), qHash(*parse("loop x\nA->>B\nend")));
    EXPECT_TRUE(SequenceDiagramParser::parse(u"SEQUENCEDIAGRAM\nPARTICIPANT A\nLOOP\nA->>A\nEND"));
}

TEST(SequenceDiagramParser, Limits)
{
    QString sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += u"participant P%1\n"_qs.arg(i);
    EXPECT_TRUE(parse(sixteen));
    // Each of the four refused texts brings in a 17th participant by another route: a declaration,
    // a message, a note and an activation. The last check shows that the 16 known names can still
    // be used.
    EXPECT_FALSE(parse(sixteen + u"participant P16"_qs));
    EXPECT_FALSE(parse(sixteen + u"P0->>X"_qs));
    EXPECT_FALSE(parse(sixteen + u"note over X: n"_qs));
    EXPECT_FALSE(parse(sixteen + u"activate X"_qs));
    EXPECT_TRUE(parse(sixteen + u"P0->>P15"_qs));

    QString steps;
    for (int i = 0; i < 240; ++i)
        steps += u"A->>B\n"_qs;
    EXPECT_TRUE(parse(steps));
    EXPECT_FALSE(parse(steps + u"A->>B"_qs));
    // A closed block counts one step besides the steps inside it.
    QString blocks = u"loop\n"_qs;
    // 239 messages and the block itself make 240 steps, the most allowed; one more message in
    // front makes 241.
    for (int i = 0; i < 239; ++i)
        blocks += u"A->>B\n"_qs;
    EXPECT_TRUE(parse(blocks + u"end"_qs));
    EXPECT_FALSE(parse(u"A->>B\n"_qs + blocks + u"end"_qs));
}
