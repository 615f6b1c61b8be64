/*
 * Reads memory.md into a MemoryContext in one pass over its lines, where the latest "## " heading
 * decides how a line is read. Project lines and settings that don't fit are skipped or fall back
 * to a default, so one bad line never spoils the rest. Calibration is gathered apart from the
 * sections: pins come from all the same lines, learned values from the done text, which load adds
 * after parsing.
 */
#include "vault/MemoryContext.h"

#include "records/DurationParser.h"
#include "util/DateText.h"
#include "util/Text.h"
#include "vault/DecimalNumber.h"

namespace corvantis {
namespace {

std::optional<ProjectInfo> parseProject(QStringView text)
{
    QList<QStringView> pieces;
    for (QStringView p : text.tokenize(u'|', Qt::SkipEmptyParts))
        pieces.append(Text::trimmedView(p));
    if (pieces.isEmpty() || pieces.first().isEmpty())
        return std::nullopt;
    ProjectInfo project;
    project.name = pieces.first().toString();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // The lowered copy only matches keys; values are cut from the original piece, 9 being the
        // length of either key with its colon. A repeated key overwrites the earlier value.
        const QString lowered = Text::lower(pieces[i]);
        if (lowered.startsWith(u"priority:"))
            project.priority = DecimalNumber::parse(Text::trimmedView(pieces[i].mid(9))).value_or(ProjectInfo::noPriority);
        else if (lowered.startsWith(u"deadline:"))
            project.deadline = DateText::parseDay(Text::trimmedView(pieces[i].mid(9)));
    }
    return project;
}

struct HourRange {
    int first;
    int second;
};

// Accepts 0 <= start < end <= 24, which also keeps the int casts lossless: "9-12" gives {9, 12},
// while "12-9" and "9-25" give nothing.
std::optional<HourRange> parseHourRange(QStringView text)
{
    QList<QStringView> pieces;
    for (QStringView p : text.tokenize(u'-', Qt::SkipEmptyParts))
        pieces.append(Text::trimmedView(p));
    if (pieces.size() != 2)
        return std::nullopt;
    const auto a = DecimalNumber::parse(pieces[0]);
    const auto b = DecimalNumber::parse(pieces[1]);
    if (!a || !b || *a < 0 || *b > 24 || *a >= *b)
        return std::nullopt;
    return HourRange{int(*a), int(*b)};
}

} // namespace

MemoryContext MemoryParser::parse(QStringView content)
{
    MemoryContext ctx;
    const QStringList lines = Text::splitLines(content);
    std::optional<QString> section;
    for (const QString& line : lines) {
        const QStringView t = Text::trimmedView(line);
        if (t.startsWith(u"## ")) {
            section = Text::lower(t.mid(3));
            continue;
        }
        if (!section)
            continue;
        if (*section == u"projects") {
            if (t.startsWith(u"- "))
                if (auto p = parseProject(t.mid(2)))
                    ctx.projects.append(std::move(*p));
        } else if (*section == u"settings") {
            const QString lowered = Text::lower(t);
            if (lowered.startsWith(u"daily_capacity:")) {
                // An unreadable capacity becomes 15 minutes, whereas a missing line keeps the
                // context's default.
                ctx.dailyCapacityMinutes = DurationParser::strictMinutes(Text::trimmedView(t.mid(15))).value_or(15);
            } else if (lowered.startsWith(u"deep_work:")) {
                if (auto r = parseHourRange(t.mid(10))) {
                    ctx.energy.deepWorkStart = r->first;
                    ctx.energy.deepWorkEnd = r->second;
                }
            } else if (lowered.startsWith(u"light:")) {
                // Only the end is kept, but the start must still parse and lie below it, or the
                // earlier value stands.
                if (auto r = parseHourRange(t.mid(6)))
                    ctx.energy.lightEnd = r->second;
            } else if (lowered.startsWith(u"admin:")) {
                if (auto r = parseHourRange(t.mid(6)))
                    ctx.energy.adminEnd = r->second;
            }
        }
    }
    ctx.calibration = Calibration::pins(lines);
    return ctx;
}

MemoryContext MemoryContext::load(const std::optional<QString>& memory, const std::optional<QString>& done)
{
    MemoryContext ctx = memory ? MemoryParser::parse(*memory) : MemoryContext{};
    if (done)
        ctx.learned = Calibration::learn(Text::splitLines(*done));
    return ctx;
}

qint64 MemoryContext::priority(const std::optional<QString>& project) const
{
    if (!project)
        return ProjectInfo::noPriority;
    // Names compare exactly, case included, and the first of several equal names wins.
    for (const ProjectInfo& p : projects)
        if (p.name == *project)
            return p.priority;
    return ProjectInfo::noPriority;
}

} // namespace corvantis
