// done.md as anyone may have written it: the reader never fails and reads the same twice; the
// index's cut sees the same entries; the call lines it holds read back from their own writing;
// and the entry line written for any task reads back as one entry with the task's title.
#include "support/FuzzInput.h"
#include "support/TaskCut.h"

#include "agentrecords/CallLine.h"
#include "util/Text.h"
#include "vault/DoneLog.h"
#include "vault/TodoParser.h"

using namespace corvantis;
using namespace corvantis::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QString taskLine = in.text();
    const QString text = QString::fromUtf8(in.rest());

    const QList<DoneDay> days = DoneLogParser::parse(text);
    const QList<DoneDay> again = DoneLogParser::parse(text);
    FUZZ_CHECK(days.size() == again.size());
    for (qsizetype d = 0; d < days.size(); ++d) {
        FUZZ_CHECK(days[d].entries.size() == again[d].entries.size());
        for (qsizetype e = 0; e < days[d].entries.size(); ++e)
            FUZZ_CHECK(days[d].entries[e].logKey() == again[d].entries[e].logKey());
        FUZZ_CHECK(days[d].calls == again[d].calls);
    }
    // The log keys of one day tell its entries apart.
    for (const DoneDay& d : days) {
        QSet<QString> keys;
        for (const DoneEntry& e : d.entries) {
            FUZZ_CHECK_MSG(!keys.contains(e.logKey()), shown(e.logKey()));
            keys.insert(e.logKey());
        }
    }
    const QList<DoneDay> sorted = DoneLogParser::newestFirst(days);
    FUZZ_CHECK(sorted.size() == days.size());
    for (qsizetype i = 1; i < sorted.size(); ++i)
        FUZZ_CHECK(sorted[i - 1].date >= sorted[i].date);

    const QStringList lines = Text::splitLines(text);
    checkDoneCutAgrees(lines);

    for (const QString& l : lines)
        if (const auto call = CallLine::parse(l)) {
            const QString written = CallLine::format(*call);
            const auto back = CallLine::parse(written);
            FUZZ_CHECK_MSG(back.has_value(), shown(l) + " -> " + shown(written));
            FUZZ_CHECK_MSG(CallLine::format(*back) == written, shown(l) + " -> " + shown(written));
        }

    const QList<TodoItem> tasks = TodoParser::parseAll({taskLine});
    if (!tasks.isEmpty()) {
        const QString entry = DoneLogParser::entryLine(tasks.first(), u"09:30");
        for (QChar c : entry)
            FUZZ_CHECK(!Text::isLineBreak(c));
        const QString log = QStringLiteral("## 2026-03-10\n") + entry + u'\n';
        const QList<DoneDay> read = DoneLogParser::parse(log);
        FUZZ_CHECK_MSG(read.size() == 1 && read.first().entries.size() == 1, shown(entry));
        const DoneEntry& e = read.first().entries.first();
        FUZZ_CHECK_MSG(e.title == Text::trimmed(Text::tokenValue(tasks.first().title)), shown(entry) + " reads " + shown(e.title));
        FUZZ_CHECK(e.at == QStringLiteral("09:30"));
        checkDoneCutAgrees(Text::splitLines(log));
    }
    return 0;
}
