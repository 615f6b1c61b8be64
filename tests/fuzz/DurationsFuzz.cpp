// Durations, repeat rules and the tokens of a task line, from any text: a duration reads back
// from its own writing, a rule from its own token, a token reads back as the value set, and
// the next and previous occurrences lie on the right side of their day.
#include "support/FuzzInput.h"

#include "records/DurationParser.h"
#include "records/RepeatLine.h"
#include "records/RepeatRule.h"
#include "util/Text.h"

#include <QTimeZone>

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

const QStringView tokenKeys[] = {u"repeat", u"defer", u"deadline", u"effort", u"project", u"remind"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QStringView key = tokenKeys[in.pick(6)];
    const int dayOffset = in.byte() * 3;
    const QString value = in.text();
    // A task line as the reader hands it over: never holding a line break.
    const QString line = Text::splitLines(in.text()).value(0);
    const QString text = QString::fromUtf8(in.rest());

    if (const auto minutes = DurationParser::strictMinutes(text)) {
        FUZZ_CHECK(*minutes >= 0);
        FUZZ_CHECK_MSG(DurationParser::strictMinutes(DurationParser::format(*minutes)) == minutes, shown(text));
    }
    FUZZ_CHECK(DurationParser::parseMinutes(text) >= 0);

    const QDateTime day(QDate(2026, 1, 1).addDays(dayOffset), QTime(10, 0));
    if (const auto rule = RepeatRule::fromToken(text)) {
        FUZZ_CHECK_MSG(RepeatRule::fromToken(rule->token()) == rule, shown(text) + " -> " + shown(rule->token()));
        const QDateTime next = rule->nextDate(day);
        const QDateTime previous = rule->previousDate(day);
        FUZZ_CHECK_MSG(next.isValid() && next.date() > day.date(), shown(text));
        FUZZ_CHECK_MSG(previous.isValid() && previous.date() < day.date(), shown(text));
        FUZZ_CHECK(next.time() == QTime(0, 0) && previous.time() == QTime(0, 0));
    }

    const QString set = RepeatLine::setInPlace(line, key, value);
    for (QChar c : set)
        FUZZ_CHECK(!Text::isLineBreak(c));
    FUZZ_CHECK_MSG(RepeatLine::value(key, set) == Text::trimmed(Text::tokenValue(value)),
                   shown(line) + " -> " + shown(set));
    FUZZ_CHECK(set.count(u'|') <= line.count(u'|') + 1);
    FUZZ_CHECK_MSG(!RepeatLine::value(key, RepeatLine::dropping(key, set)).has_value(), shown(set));

    // Arming moves a repeating line forward and nothing else; a line without a rule stays.
    const QString armed = RepeatLine::arm(line, day);
    for (QChar c : armed)
        FUZZ_CHECK(!Text::isLineBreak(c));
    if (!RepeatLine::rule(line))
        FUZZ_CHECK(armed == line);
    else if (const auto defer = RepeatLine::value(u"defer", armed))
        if (const auto d = RepeatLine::parseDay(*defer))
            FUZZ_CHECK_MSG(*d > day.date(), shown(line) + " -> " + shown(armed));
    for (QChar c : RepeatLine::disarm(armed))
        FUZZ_CHECK(!Text::isLineBreak(c));
    return 0;
}
