#pragma once

#include "update/SemVer.h"

#include <QByteArray>
#include <QString>

namespace corvantis::UpdateSignature {

// What the release key signs: a fixed tag, the version and the archive's SHA-256 digest, one
// per line:
//   "corvantis-update-v1\nversion: <version>\nsha256: <64 lower-case hex digits>\n"
// Signing the version with the archive means a feed that relabels an older signed archive as a
// newer release fails here, and signing the digest (not the archive) keeps the check to one
// small message, however large the archive. The tag keeps the key's signatures from meaning
// anything elsewhere.
QByteArray message(const SemVer& version, const QByteArray& sha256Digest);

// The raw 32-byte Ed25519 public key from its base64 text; empty when the text isn't one.
QByteArray publicKeyFromBase64(const QString& text);

// The key this build trusts (a build setting, raw bytes); empty in a build without one.
QByteArray builtInPublicKey();

// True only when `signatureBase64` is strict base64 of a 64-byte Ed25519 signature that
// `publicKey` (raw, 32 bytes) made over `message`.
bool verify(const QByteArray& publicKey, const QByteArray& message, const QString& signatureBase64);

} // namespace corvantis::UpdateSignature
