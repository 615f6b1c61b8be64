#pragma once

#include "vault/IdeasFile.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace corvantis::IdeasParser {

// The created stamp, "yyyy-MM-dd'T'HH:mm" in local time.
QString stamp(const QDateTime& t);

IdeasFile document(QStringView content);
QString serialize(const IdeasFile& file);

} // namespace corvantis::IdeasParser

namespace corvantis::IdeaMerge {

// Adds to `current` the ideas (by id), raw chunks and preamble lines that only `other` has;
// returns `current` unchanged, byte for byte, when there are none.
QString unionOf(const QString& current, const QString& other);

} // namespace corvantis::IdeaMerge
