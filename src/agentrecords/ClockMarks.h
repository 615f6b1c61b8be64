#pragma once

#include <optional>
#include <string_view>

// The agent clock's decisions in plain C++ with no Qt: which hook event makes which mark, which
// session ids name a file, how long marks are kept and which clock files a sweep removes. The
// clock (AgentClock) and the agents' server's Qt-free front, which records the marks of the
// commonest hooks itself, both decide through these, so the two can never drift apart.
namespace corvantis::ClockMarks {

enum class Mark { turn, beat, hold, idle, end };

// "turn", "beat", "hold", "idle", "end".
const char* text(Mark mark);
std::optional<Mark> fromText(std::string_view text);

// The mark a hook event makes: a prompt opens a turn, tool results and subagents beat, a tool
// about to run holds, a stop idles unless background tasks still run, the session's end ends.
std::optional<Mark> markFor(std::string_view hookEvent, bool backgroundTasks);

// The hook input's "background_tasks", reduced to what decides whether any still run.
struct Value {
    enum class Type { missing, null, boolean, number, text, array, object };
    Type type = Type::missing;
    bool truth = false;  // a boolean's value
    double number = 0;   // a number's value
    bool empty = true;   // an array or object without elements
};
// A non-empty array or object, true, or a number whose whole part is positive.
bool backgroundRunning(const Value& value);

// 1 to 128 of a-z, A-Z, 0-9, "-" and "_": the ids that can name a clock file.
bool usableSession(std::string_view id);

inline constexpr double retention = 129600; // seconds: 36 hours

// Deletes the clock files ("*.json", plain files or links to them) in `folder` untouched for
// more than `retention` at `nowMs` (milliseconds since 1970).
void sweep(const char* folder, long long nowMs);

} // namespace corvantis::ClockMarks
