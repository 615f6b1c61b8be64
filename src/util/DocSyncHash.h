#pragma once

#include <QString>

namespace corvantis::DocSync {

// The digest both the index and sync use to recognise a document text: lower-case hex
// SHA-256 of its UTF-8 bytes (64 characters).
QString hash(const QString& text);

} // namespace corvantis::DocSync
