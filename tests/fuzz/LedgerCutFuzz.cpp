// The index's cutter and line diff on any two texts: the cut covers every line once, in
// order; the edit script rebuilds the new lines from the old ones; and the readers and the
// cut agree on the tasks and done entries of any text the app can write.
#include "support/FuzzInput.h"
#include "support/TaskCut.h"

#include "ledger/BlockDiff.h"
#include "ledger/Blockify.h"

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

void checkCut(const QStringList& lines, FileKind kind)
{
    QStringList covered;
    for (const RawBlock& b : Blockify::blocks(lines, kind)) {
        FUZZ_CHECK(!b.lines.isEmpty());
        FUZZ_CHECK(b.headLineIndex == covered.size());
        covered += b.lines;
        covered += b.trailing;
    }
    FUZZ_CHECK_MSG(covered == lines, shown(lines));
}

void checkScript(const QStringList& previous, const QStringList& current)
{
    const auto script = BlockDiff::diffLines(previous, current);
    int p = 0;
    QStringList rebuilt;
    for (const BlockDiff::LineEdit& e : script) {
        switch (e.kind) {
        case BlockDiff::LineEdit::Kind::keep:
            FUZZ_CHECK(e.prev == p && e.next == rebuilt.size());
            FUZZ_CHECK(previous[e.prev] == current[e.next]);
            rebuilt.append(previous[e.prev]);
            ++p;
            break;
        case BlockDiff::LineEdit::Kind::remove:
            FUZZ_CHECK(e.prev == p);
            ++p;
            break;
        case BlockDiff::LineEdit::Kind::insert:
            FUZZ_CHECK(e.next == rebuilt.size() && e.next < current.size());
            rebuilt.append(current[e.next]);
            break;
        }
    }
    FUZZ_CHECK(p == previous.size());
    FUZZ_CHECK_MSG(rebuilt == current, shown(previous) + " -> " + shown(current));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QString previousText = in.text();
    const QString currentText = QString::fromUtf8(in.rest());

    for (const QString& text : {previousText, currentText}) {
        const QStringList lines = Blockify::lines(text);
        FUZZ_CHECK(lines.join(u'\n') == text);
        checkCut(lines, FileKind::todos);
        checkCut(lines, FileKind::done);
    }
    checkScript(Blockify::lines(previousText), Blockify::lines(currentText));

    const QStringList readerLines = Text::splitLines(currentText);
    checkTodosCutAgrees(readerLines);
    checkDoneCutAgrees(readerLines);
    return 0;
}
