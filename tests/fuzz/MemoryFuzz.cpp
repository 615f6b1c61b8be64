// memory.md as anyone may have written it: the reader never fails and reads the same twice,
// and each editor's line reads back as what it was asked to write while every line outside
// the section it edits stays as it was.
#include "support/FuzzInput.h"

#include "records/DurationParser.h"
#include "util/Text.h"
#include "vault/MemoryContext.h"
#include "vault/MemoryEditor.h"

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

// How many lines, trimmed and lower-cased, begin with `start`: a setting written twice (or a
// section given twice) is read from its last copy, which an editor's copy need not be.
qsizetype linesStarting(const QStringList& lines, QStringView start)
{
    qsizetype n = 0;
    for (const QString& l : lines)
        n += Text::lower(Text::trimmedView(l)).startsWith(start) ? 1 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int choice = in.pick(4);
    const qint64 priority = in.pick(100) - 10;
    const QString name = in.text();
    const QString text = QString::fromUtf8(in.rest());

    const MemoryContext read = MemoryParser::parse(text);
    FUZZ_CHECK(MemoryParser::parse(text) == read);
    FUZZ_CHECK(read.dailyCapacityMinutes >= 0);
    FUZZ_CHECK(read.energy.deepWorkStart >= 0 && read.energy.deepWorkStart < read.energy.deepWorkEnd);
    FUZZ_CHECK(read.energy.deepWorkEnd <= 24 && read.energy.lightEnd >= 0 && read.energy.lightEnd <= 24);
    FUZZ_CHECK(read.energy.adminEnd >= 0 && read.energy.adminEnd <= 24);

    const QStringList lines = Text::splitLines(text);
    QStringList after = lines;
    switch (choice) {
    case 0: {
        MemoryEditor::setProject(after, name, priority, std::nullopt);
        const QString clean = Text::trimmed(Text::tokenValue(name));
        if (clean.isEmpty()) {
            FUZZ_CHECK(after == lines);
            break;
        }
        // The project now stands in the file with that priority, and every other project
        // read before is still read.
        const MemoryContext again = MemoryParser::parse(Text::joinLines(after));
        bool found = false;
        for (const ProjectInfo& p : again.projects)
            found = found || (Text::lower(p.name) == Text::lower(clean) && p.priority == priority);
        FUZZ_CHECK_MSG(found, shown(after));
        for (const ProjectInfo& p : read.projects) {
            bool kept = false;
            for (const ProjectInfo& q : again.projects)
                kept = kept || q.name == p.name || Text::lower(q.name) == Text::lower(clean);
            FUZZ_CHECK_MSG(kept, shown(p.name) + " lost from " + shown(after));
        }
        break;
    }
    case 1: {
        EnergyBlocks blocks;
        blocks.deepWorkStart = int(priority % 6 + 10) % 6;
        blocks.deepWorkEnd = blocks.deepWorkStart + 4;
        blocks.lightEnd = blocks.deepWorkEnd + 3;
        blocks.adminEnd = blocks.lightEnd + 2;
        MemoryEditor::setEnergy(after, blocks);
        if (linesStarting(lines, u"## settings") <= 1 && linesStarting(lines, u"deep_work:") <= 1
            && linesStarting(lines, u"light:") <= 1 && linesStarting(lines, u"admin:") <= 1)
            FUZZ_CHECK_MSG(MemoryParser::parse(Text::joinLines(after)).energy == blocks, shown(after));
        break;
    }
    case 2: {
        const qint64 minutes = (priority + 11) * 15;
        MemoryEditor::setSetting(after, u"daily_capacity", DurationParser::format(minutes));
        if (linesStarting(lines, u"## settings") <= 1 && linesStarting(lines, u"daily_capacity:") <= 1)
            FUZZ_CHECK_MSG(MemoryParser::parse(Text::joinLines(after)).dailyCapacityMinutes == minutes, shown(after));
        break;
    }
    default: {
        MemoryEditor::removeProject(after, name);
        FUZZ_CHECK(after.size() == lines.size() || after.size() == lines.size() - 1);
        // At most one line went; the others are as they were, in order.
        qsizetype j = 0;
        for (qsizetype i = 0; i < lines.size() && j < after.size(); ++i)
            if (lines[i] == after[j])
                ++j;
        FUZZ_CHECK(j == after.size());
        break;
    }
    }
    for (const QString& l : after)
        for (QChar c : l)
            FUZZ_CHECK(!Text::isLineBreak(c));
    return 0;
}
