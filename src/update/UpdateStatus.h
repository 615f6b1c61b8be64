#pragma once

#include "update/InstallLayout.h"

#include <QMetaType>
#include <QString>

namespace corvantis {

// Where the last install stands; what the update badge shows.
struct UpdateStatus {
    enum class Phase {
        idle,        // nothing under way
        downloading, // `progress` 0..1, in steps of 0.01
        installing,  // the archive arrived, matched its checksum and signature; unpacking and swapping
        restarting,  // the new release is current; the app asked itself to quit so it can start
        installed,   // the new release is current, but this process still runs the old one; `message` says what to do
        failed,      // `message` is the sentence shown after "Update failed: "
    };
    Phase phase = Phase::idle;
    double progress = 0;
    QString message;
    // A failure of the checksum, the signature, the version or the archive's contents: someone
    // may be tampering, so a later feed check does not clear it.
    bool tampered = false;

    static UpdateStatus idle() { return {}; }
    static UpdateStatus downloading(double p) { return {Phase::downloading, p, {}, false}; }
    static UpdateStatus installing() { return {Phase::installing, 0, {}, false}; }
    static UpdateStatus restarting() { return {Phase::restarting, 0, {}, false}; }
    static UpdateStatus installed(QString message) { return {Phase::installed, 0, std::move(message), false}; }
    static UpdateStatus failed(QString message, bool tampered = false)
    {
        return {Phase::failed, 0, std::move(message), tampered};
    }

    // An install is under way and the badge offers no action.
    bool busy() const { return phase == Phase::downloading || phase == Phase::installing || phase == Phase::restarting; }

    friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

// Whether the release the feed names may be offered here.
struct UpdateGate {
    enum class Kind {
        current,          // no manifest, or its version isn't newer than the running and installed ones
        available,        // newer, this system is recent enough, and this copy can replace itself
        needsNewerSystem, // newer, but the kernel is older than the release's "min_os" (carried in `minOS`)
        elsewhere,        // newer, but this copy is updated by other means (`install` says which)
    };
    Kind kind = Kind::current;
    QString minOS;
    InstallKind install = InstallKind::selfUpdating;

    friend bool operator==(const UpdateGate&, const UpdateGate&) = default;
};

} // namespace corvantis

Q_DECLARE_METATYPE(corvantis::UpdateStatus)
