// ideas.md as anyone may have written it: reading and writing it back unchanged gives the same
// bytes, a second read gives the same ideas, and a union with itself changes nothing.
#include "support/FuzzInput.h"

#include "vault/IdeasParser.h"

using namespace corvantis;
using namespace corvantis::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QString other = in.text();
    const QString text = QString::fromUtf8(in.rest());

    const IdeasFile file = IdeasParser::document(text);
    const QString written = IdeasParser::serialize(file);
    FUZZ_CHECK_MSG(written == text, shown(text) + " -> " + shown(written));
    FUZZ_CHECK(IdeasParser::document(written) == file);

    // Written from the ideas alone (as an edit does), the text reads back as the same ideas.
    const IdeasFile rebuilt = file.withIdeas(file.entries());
    const QString rewritten = IdeasParser::serialize(rebuilt);
    FUZZ_CHECK_MSG(IdeasParser::document(rewritten).entries() == file.entries(), shown(text) + " -> " + shown(rewritten));

    FUZZ_CHECK(IdeaMerge::unionOf(text, text) == text);
    // A union keeps every idea the current text had, and takes every idea of the other.
    const QString merged = IdeaMerge::unionOf(text, other);
    const QList<Idea> mergedIdeas = IdeasParser::document(merged).entries();
    for (const Idea& idea : file.entries()) {
        bool kept = false;
        for (const Idea& m : mergedIdeas)
            kept = kept || m.id == idea.id;
        FUZZ_CHECK_MSG(kept, shown(text) + " + " + shown(other) + " -> " + shown(merged));
    }
    return 0;
}
