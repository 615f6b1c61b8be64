#pragma once

#include "vault/MemoryContext.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Line edits of memory.md: one line replaced, inserted or removed, every other line of the
// user's file left byte for byte. The shapes written are the ones MemoryParser reads back. A
// line added after the document's last line leaves it ending with a line break.
namespace corvantis::MemoryEditor {

// Adds "- name | priority: n[ | deadline: day]" to "## Projects", or sets the priority and the
// deadline of the project's line there, keeping its other tokens (no deadline removes one).
// ProjectInfo::noPriority leaves the line's priority as it stands, and writes none on a new line.
void setProject(QStringList& lines, QStringView name, qint64 priority, const std::optional<QString>& deadline);
// Adds or replaces "key: value" in "## Settings".
void setSetting(QStringList& lines, QStringView key, QStringView value);
// Writes deep_work, light and admin, each range starting where the one before ends.
void setEnergy(QStringList& lines, const EnergyBlocks& blocks);
// Removes the first project line of that name (any case); no section is created.
void removeProject(QStringList& lines, QStringView name);

} // namespace corvantis::MemoryEditor
