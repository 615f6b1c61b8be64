// learned.md as anyone may have written it: the reader never fails and reads the same twice; a
// union with itself changes nothing and a union never loses a local line; an inserted lesson
// reads back.
#include "support/FuzzInput.h"

#include "records/LearnedParser.h"
#include "util/Text.h"

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

// Whether `part` appears in `whole` in its order, other lines between allowed.
bool isSubsequence(const QStringList& part, const QStringList& whole)
{
    qsizetype j = 0;
    for (qsizetype i = 0; i < whole.size() && j < part.size(); ++i)
        if (whole[i] == part[j])
            ++j;
    return j == part.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QString title = in.text();
    const QString believed = in.text();
    const QString server = in.text();
    const QString text = QString::fromUtf8(in.rest());

    const QList<LearnedDay> days = LearnedParser::parse(text);
    FUZZ_CHECK(LearnedParser::parse(text) == days);

    FUZZ_CHECK_MSG(LearnedParser::unionOf(text, text) == text, shown(text));
    const QString merged = LearnedParser::unionOf(text, server);
    // Blank lines may go: a text of nothing but blank lines is an empty document.
    QStringList written;
    for (const QString& l : Text::splitLines(text))
        if (!Text::isAllBlank(l))
            written.append(l);
    FUZZ_CHECK_MSG(isSubsequence(written, Text::splitLines(merged)),
                   shown(text) + " + " + shown(server) + " -> " + shown(merged));

    Learning lesson;
    lesson.date = QStringLiteral("2026-03-10");
    // Callers hand over single-line texts, the title made one token.
    lesson.title = Text::trimmed(Text::tokenValue(title));
    lesson.believed = Text::singleLine(believed);
    if (!lesson.isEmpty() && !Text::trimmed(Text::tokenValue(title)).isEmpty()) {
        QStringList lines = Text::splitLines(text);
        const QStringList before = lines;
        LearnedParser::insert(lesson, lines);
        FUZZ_CHECK(isSubsequence(before, lines));
        for (const QString& l : lines)
            for (QChar c : l)
                FUZZ_CHECK(!Text::isLineBreak(c));
        qsizetype count = 0;
        for (const LearnedDay& d : LearnedParser::parse(Text::joinLines(lines)))
            count += d.entries.size();
        qsizetype countBefore = 0;
        for (const LearnedDay& d : days)
            countBefore += d.entries.size();
        FUZZ_CHECK_MSG(count == countBefore + 1, shown(lines));
    }
    return 0;
}
