/*
 * Supplies diagram sources as text and turns them into parsed diagrams for tests. The typed
 * helpers parse through the general one and then take the wanted kind out of the variant. A
 * failure is recorded without stopping the test, so the caller carries on with an empty diagram.
 * The text functions return unparsed source, so the same text can go to the parser or into a
 * fenced block.
 */
#include "DiagramFixtures.h"

#include "diagrams/DiagramParser.h"

#include <gtest/gtest.h>

namespace corvantis::diagramfixtures {

Diagram parsed(const QString& text)
{
    auto d = DiagramParser::parse(text);
    if (!d) {
        // ADD_FAILURE rather than FAIL, because FAIL returns without a value and so fits only void
        // functions.
        ADD_FAILURE() << "does not parse: " << text.toStdString();
        return FlowChart{};
    }
    return *d;
}

FlowChart flow(const QString& text)
{
    // The variant needs a name of its own: get_if points into it, and the chart is copied out
    // before it goes away.
    const Diagram d = parsed(text);
    if (const auto* c = std::get_if<FlowChart>(&d))
        return *c;
    ADD_FAILURE() << "not a flowchart: " << text.toStdString();
    return {};
}

SequenceDiagram sequence(const QString& text)
{
    const Diagram d = parsed(text);
    if (const auto* s = std::get_if<SequenceDiagram>(&d))
        return *s;
    // Text that does not parse arrives as an empty FlowChart, so it is reported twice: once by
    // parsed and once here.
    ADD_FAILURE() << "not a sequence diagram: " << text.toStdString();
    return {};
}

FlowChart everyShape()
{
    FlowChart c = flow(QStringLiteral(
        "flowchart LR\n"
        "A[Process] --> B(Rounded) --> C([Stadium]) --> D[[Subroutine]] --> E[(Cylinder)]\n"
        "F((Circle)) --> G(((Double))) --> H{Decision} --> I{{Hexagon}} --> J[/Lean right/]\n"
        "K[\\Lean left\\] --> L[/Trapezoid\\] --> M[\\Upside down/] --> N>Flag]\n"));
    // The end dot of state diagrams has no flowchart syntax of its own.
    c.nodes.append({QStringLiteral("T"), QString(), FlowChart::NodeShape::terminus});
    // Edges refer to nodes by id. This one hangs the added dot on the end of the third chain,
    // making it K, L, M, N, T.
    c.edges.append({QStringLiteral("N"), QStringLiteral("T"), std::nullopt});
    return c;
}

QString groupedFlowText()
{
    return QStringLiteral(
        "flowchart TD\n"
        "subgraph ingest [Ingest]\n"
        "  subgraph fetch [Fetch]\n"
        "    pull[Pull feeds] --> parse(Parse)\n"
        "  end\n"
        "  parse --> store[(Store)]\n"
        "end\n"
        "subgraph serve [Serve]\n"
        "  api{{API}} -.-> cache[[Cache]]\n"
        "end\n"
        "store == hot path ==> api\n"
        "user([User]) -- asks --> api\n"
        "cache x--x store\n"
        "api o--o audit>Audit log]\n"
        "user --> done((Done))\n");
}

QString selfLoopText()
{
    // The loop on poll carries a label and the one on work does not, while work also has a
    // labelled way out.
    return QStringLiteral(
        "flowchart TD\n"
        "poll[Poll the queue] -- nothing yet --> poll\n"
        "poll --> work{Work?}\n"
        "work --> work\n"
        "work -- yes --> run([Run it])\n");
}

QString directionText(const QString& header)
{
    // The newline after the header is added here, so pass "flowchart LR" without one. The last
    // link closes a cycle between check and wait, so one wire has to run against the direction.
    return header + QStringLiteral(
                        "\n"
                        "start([Start]) --> check{Ready?}\n"
                        "check -- yes --> go[Go]\n"
                        "check -- no --> wait(Wait)\n"
                        "wait --> check\n");
}

QString sequenceText()
{
    // The plus on the first message activates A and the minus on the last one ends it, so that
    // activation spans every block between them.
    return QStringLiteral(
        "sequenceDiagram\n"
        "title Sign in\n"
        "actor U as Person\n"
        "participant A as App\n"
        "participant S as Service\n"
        "U->>+A: Open the app\n"
        "Note over U,A: The session is checked first\n"
        "A->>S: Token still good?\n"
        "alt valid\n"
        "  S-->>A: Yes\n"
        "else expired\n"
        "  S--xA: No\n"
        "  A-)U: Ask to sign in\n"
        "end\n"
        "loop every minute\n"
        "  A->>A: Refresh\n"
        "end\n"
        "opt offline\n"
        "  A--)U: Show the cached day\n"
        "end\n"
        "par sync\n"
        "  A->>S: Push\n"
        "and\n"
        "  S->>A: Pull\n"
        "end\n"
        "critical write\n"
        "  A->>A: Save\n"
        "end\n"
        "break failed\n"
        "  A-xU: Report\n"
        "end\n"
        "rect rgb(0, 0, 0)\n"
        "  A->U: Done\n"
        "end\n"
        "Note right of S: Logs every call\n"
        "A-->>-U: Ready\n");
}

QString stateText()
{
    // Which side of the arrow [*] stands on decides between start and end, and inside Working it
    // belongs to that composite alone.
    return QStringLiteral(
        "stateDiagram-v2\n"
        "[*] --> Idle\n"
        "Idle --> Working : start\n"
        "state Working {\n"
        "  [*] --> Planning\n"
        "  Planning --> Doing\n"
        "  Doing --> [*]\n"
        "}\n"
        "Working --> Idle : pause\n"
        "Working --> Done\n"
        "Done --> [*]\n");
}

} // namespace corvantis::diagramfixtures
