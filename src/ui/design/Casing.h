#pragma once

#include <QString>

namespace corvantis {

// Sentence case for what is displayed (never for what is stored): the first word capitalised;
// a title typed all in one case lowered word by word, keeping product names, acronyms, months
// and weekdays in their own spelling.
namespace Casing {
QString sentence(const QString& text);
} // namespace Casing

} // namespace corvantis
