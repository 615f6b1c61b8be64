#pragma once

#include "ui/design/PixelIcon.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvantis {

// The settings window's categories, in the order of its index.
enum class SettingsCategory { scheduler, application, vault, agents, account };

namespace SettingsCategories {

const QList<SettingsCategory>& all();

// The name a launch argument selects a category by ("vault" for the files).
QString rawValue(SettingsCategory category);
// Exact and case-sensitive; none for any other text.
std::optional<SettingsCategory> fromRawValue(const QString& raw);

// What the index row shows and the search reads; the panel shows it upper-cased as its heading.
QString title(SettingsCategory category);
QString heading(SettingsCategory category);
// The sentence under the panel's heading, read by the search too.
QString blurb(SettingsCategory category);
// Words the search also finds a category by; never shown.
const QStringList& keywords(SettingsCategory category);
const PixelIcon& icon(SettingsCategory category);
// The captions of the category's sections, in panel order; the search reads them too.
const QStringList& sections(SettingsCategory category);

// Whether the category passes the text typed in the search field: the text trimmed of blanks
// and tabs (never of line breaks) and lower-cased is a plain substring of its title, heading,
// blurb, one of its keywords or one of its section captions. An empty query lets every category through; the raw value is
// never searched.
bool matches(SettingsCategory category, const QString& query);

// The categories that pass `query`, in index order.
QList<SettingsCategory> visible(const QString& query);

} // namespace SettingsCategories

} // namespace corvantis
