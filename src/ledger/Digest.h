#pragma once

#include <QString>

namespace corvantis::LedgerDigest {

// The digest DocSync::hash gives (lower-case hex SHA-256 of the UTF-8 bytes), worked out by
// OpenSSL, which uses the processor's SHA instructions: the index takes the digest of a whole
// document on every write of it, and Qt's portable SHA-256 made that most of a one-line write.
// The agents' server keeps DocSync::hash, so it loads no OpenSSL.
QString of(const QString& text);

} // namespace corvantis::LedgerDigest
