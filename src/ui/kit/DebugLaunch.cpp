/*
 * Reads private launch flags and turns their values into known names. The typed readers go through
 * pick() and matchValue() to value(), which searches the list from arguments(): the override if
 * one is set, otherwise the process's own. Since nothing is cached, a new override takes effect at
 * the next call.
 */
#include "ui/kit/DebugLaunch.h"

#include <QCoreApplication>

namespace corvantis::DebugLaunch {

namespace {

std::optional<QStringList>& overridden()
{
    static std::optional<QStringList> args;
    return args;
}

QStringList arguments()
{
    if (overridden())
        return *overridden();
    // Qt has no argument list before the application object exists; every flag then reads as
    // absent.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments();
}

} // namespace

std::optional<QString> value(const QString& flag)
{
    const QStringList args = arguments();
    const qsizetype at = args.indexOf(flag);
    if (at < 0 || at + 1 >= args.size())
        return std::nullopt;
    return args.at(at + 1);
}

bool isPresent(const QString& flag)
{
    return arguments().contains(flag);
}

std::optional<int> matchValue(const QString& flag, const QStringList& rawValues, Fold fold)
{
    const auto raw = value(flag);
    if (!raw)
        return std::nullopt;
    // Only the flag's value is folded, so the entries of rawValues must already be in the case
    // that `fold` names. With Fold::Upper, "ideas" becomes "IDEAS" and matches index 2 of the
    // tabs; an entry spelled "Ideas" could never match.
    const QString folded = fold == Fold::Upper ? raw->toUpper() : raw->toLower();
    const qsizetype at = rawValues.indexOf(folded);
    if (at < 0)
        return std::nullopt;
    return int(at);
}

namespace {
std::optional<QString> pick(const QString& flag, const QStringList& raws, Fold fold)
{
    const auto at = matchValue(flag, raws, fold);
    if (!at)
        return std::nullopt;
    // Returns the list's spelling, not what was typed: "-cv-tab log" gives "LOG".
    return raws.at(*at);
}
} // namespace

std::optional<QString> initialTab()
{
    static const QStringList tabs{"TODAY", "COWORKER", "IDEAS", "LOG"};
    return pick(QStringLiteral("-cv-tab"), tabs, Fold::Upper);
}

std::optional<QString> initialSettingsCategory()
{
    static const QStringList categories{"scheduler", "application", "vault", "agents", "account"};
    return pick(QStringLiteral("-cv-settings"), categories, Fold::Lower);
}

std::optional<QString> onboardingBeat()
{
    const auto raw = value(QStringLiteral("-cv-onboarding"));
    // A following flag is not a beat; without this "-cv-onboarding -cv-tab log" would try to
    // read "-cv-tab" as one.
    if (!raw || raw->toLower().startsWith(u'-'))
        return std::nullopt;
    static const QStringList beats{"power-on", "sign-in", "name", "capacity", "tasks", "agents"};
    // An unknown word matches no entry and gives none, the same answer as a missing flag.
    return pick(QStringLiteral("-cv-onboarding"), beats, Fold::Lower);
}

void overrideArguments(std::optional<QStringList> args)
{
    overridden() = std::move(args);
}

} // namespace corvantis::DebugLaunch
