#pragma once

#include "update/SemVer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace corvantis {

struct UpdateFeedReading;

// The record the update feed publishes (GET /v1/mac/latest). Read only, never written.
struct UpdateManifest {
    SemVer version;                       // "version": strict SemVer, or the record is unreadable
    QUrl url;                             // "url": where the release archive is downloaded from
    QString sha256;                       // "sha256": hex digest of the archive, as published
    std::optional<QString> notes;         // "notes"
    std::optional<QString> minOS;         // "min_os": the lowest kernel version the release runs on
    std::optional<QDateTime> published;   // "published": internet date and time, zone required
    // "signature": base64 of the release key's Ed25519 signature over the version and the
    // archive's digest. Optional when reading, so an unsigned feed still shows the badge; an
    // install refuses without it.
    std::optional<QString> signature;

    // The whole document or nothing: a missing required key, a value of the wrong type, a
    // version that isn't strict SemVer, a "url" that isn't an absolute URL or a "published"
    // that isn't such a date spoils it. Unknown keys are ignored; null optionals are absent.
    static std::optional<UpdateManifest> decode(const QByteArray& json);

    // The same, saying whether it was the version that spoiled the document.
    static UpdateFeedReading read(const QByteArray& json);

    friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;
};

// A feed answer read: the record, or none. A record that names its release in another grammar
// ("1.49", "v1.49.0") is no record, but the person should hear that the feed couldn't be read.
struct UpdateFeedReading {
    std::optional<UpdateManifest> manifest;
    bool versionUnreadable = false; // every required key was there; "version" was no strict SemVer
};

} // namespace corvantis
