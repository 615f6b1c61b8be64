#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Private launch arguments ("-cv-..."). Nothing is stored: every reader looks at the process
// arguments when it needs them.
namespace corvantis::DebugLaunch {

// The argument right after the first argument equal to `flag`; none when the flag is absent or
// is the last argument. The value is returned as it stands, even when it begins with "-".
std::optional<QString> value(const QString& flag);

// True when an argument is exactly equal to `flag`.
bool isPresent(const QString& flag);

enum class Fold { Upper, Lower };

// The index of the first raw value equal to the flag's value after case folding; whole values
// only, nothing trimmed.
std::optional<int> matchValue(const QString& flag, const QStringList& rawValues, Fold fold);

// Typed readers, answered as the raw values of the shell's own enumerations.
// "-cv-tab": "TODAY", "COWORKER", "IDEAS" or "LOG".
std::optional<QString> initialTab();
// "-cv-settings": "scheduler", "application", "vault", "agents" or "account".
std::optional<QString> initialSettingsCategory();
// "-cv-onboarding": a beat other than "live"; a value starting with "-" is the next flag.
std::optional<QString> onboardingBeat();

// Screenshot mode shows a scratch vault as the local one; `Mode` needs `scratch` and `local`.
template <class Mode>
Mode presented(Mode mode)
{
    if (mode == Mode::scratch && isPresent(QStringLiteral("-cv-shot")))
        return Mode::local;
    return mode;
}

// Tests replace the process arguments; std::nullopt restores the real ones.
void overrideArguments(std::optional<QStringList> arguments);

} // namespace corvantis::DebugLaunch
