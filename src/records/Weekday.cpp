/*
 * Turns the Weekday enum into rule tokens and back, and reads it from raw numbers and Qt dates.
 * Each function is a plain lookup or sum over constant data, so calls need no order and share no
 * changing state.
 */
#include "records/Weekday.h"

#include "util/Text.h"

namespace corvantis {
namespace {

struct Names {
    Weekday day;
    const char16_t* token;
    const char16_t* full;
};

// Rows keep the enum's order, because weekdayToken indexes by value minus one: Weekday::tue is 3
// and reads row 2.
constexpr Names kNames[] = {
    {Weekday::sun, u"sun", u"sunday"},    {Weekday::mon, u"mon", u"monday"},
    {Weekday::tue, u"tue", u"tuesday"},   {Weekday::wed, u"wed", u"wednesday"},
    {Weekday::thu, u"thu", u"thursday"},  {Weekday::fri, u"fri", u"friday"},
    {Weekday::sat, u"sat", u"saturday"},
};

} // namespace

QString weekdayToken(Weekday d)
{
    return QString::fromUtf16(kNames[int(d) - 1].token);
}

std::optional<Weekday> weekdayNamed(QStringView text)
{
    const QString t = Text::lower(Text::trimmedView(text));
    if (t.size() < 3)
        return std::nullopt;
    for (const auto& n : kNames)
        if (t == QStringView(n.full) || t == QStringView(n.token))
            return n.day;
    return std::nullopt;
}

std::optional<Weekday> weekdayFromRaw(int raw)
{
    if (raw < 1 || raw > 7)
        return std::nullopt;
    return Weekday(raw);
}

const QList<Weekday>& allWeekdays()
{
    static const QList<Weekday> all{Weekday::sun, Weekday::mon, Weekday::tue, Weekday::wed,
                                    Weekday::thu, Weekday::fri, Weekday::sat};
    return all;
}

const QList<Weekday>& weekOrder()
{
    static const QList<Weekday> order{Weekday::mon, Weekday::tue, Weekday::wed, Weekday::thu,
                                      Weekday::fri, Weekday::sat, Weekday::sun};
    return order;
}

// Monday, 1 in Qt, becomes 1 % 7 + 1 = 2, while Sunday, 7, wraps round to 1.
Weekday weekdayOf(QDate date)
{
    // Qt counts Monday as 1 and Sunday as 7; rules count Sunday as 1.
    return Weekday(date.dayOfWeek() % 7 + 1);
}

} // namespace corvantis
