#pragma once

#include "update/UpdateArchive.h"

#include <QByteArray>
#include <QString>

namespace corvantis {

// The entry points of the module `unpack` (LoadableModule): the parts of installing an update
// that need libarchive and OpenSSL, loaded when an update is checked or unpacked instead of
// before the first window.
struct UnpackFunctions {
    // UpdateArchive::extract's work.
    UpdateArchive::Result (*extract)(const QString& archivePath, const QString& destination);
    // True when `signature` (64 raw bytes) is `publicKey`'s (32 raw bytes) Ed25519 signature
    // over `message`.
    bool (*verifyEd25519)(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

    // The module's table, or nullptr when it cannot be loaded.
    static const UnpackFunctions* load();
};

} // namespace corvantis
