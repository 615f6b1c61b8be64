#pragma once

#include "agentrecords/CallEscalation.h"
#include "agentrecords/CallRecord.h"

#include <QList>
#include <QString>
#include <functional>

// The calls desk reaches presence, sound, the panel and the day log only through these, so
// the desk can be driven by tests and by a desktop without any of them.
namespace corvantis {

// Whether a do-not-disturb mode is on, and whether the desktop said so at all.
struct CallFocus {
    bool readable = false;
    bool focused = false; // always false when not readable

    friend bool operator==(const CallFocus&, const CallFocus&) = default;
};

// Whether the person is at the computer. Must answer at once: the desk asks while it rings.
class PresenceReading {
public:
    virtual ~PresenceReading() = default;
    virtual MacPresence current() = 0;
    // False when no source on this desktop says whether the person is away; the reading then
    // counts the person as present, so calls reach the phone only after their wait.
    virtual bool knowsPresence() const = 0;
};

// Nobody to ask: the person counts as at the desktop.
class NoPresence final : public PresenceReading {
public:
    MacPresence current() override { return {}; }
    bool knowsPresence() const override { return false; }
};

// What the desk asks to be played.
struct CallCue {
    enum class Kind { announce, rechime };
    Kind kind = Kind::announce;
    CallKind call = CallKind::other; // announce: the kind whose line is spoken
    bool spoken = false;             // rechime: the reminder line after the chime

    static CallCue announce(CallKind k) { return {Kind::announce, k, true}; }
    static CallCue rechime(bool withLine) { return {Kind::rechime, CallKind::other, withLine}; }

    friend bool operator==(const CallCue&, const CallCue&) = default;
};

class CallSounding {
public:
    virtual ~CallSounding() = default;
    virtual void play(const CallCue& cue) = 0;
    virtual void stop() = 0;
};

class SilentCallSounds final : public CallSounding {
public:
    void play(const CallCue&) override {}
    void stop() override {}
};

// The call panel: shown for a non-empty list, hidden for an empty one.
class CallPresenting {
public:
    virtual ~CallPresenting() = default;
    virtual void present(const QList<CallRecord>& ringing) = 0;
};

// Where a finished call's "> call " line goes; true when it was written.
using CallLogging = std::function<bool(const QString& line)>;

} // namespace corvantis
