#pragma once

#include "ledger/BlockRow.h"

#include <vector>

namespace corvantis::Mirror {

// The live rows in the order they render: by ordinal, rows of one ordinal as they stand.
std::vector<const BlockRow*> liveInOrder(const std::vector<BlockRow>& rows);

// The text a file's rows describe: the live rows in ordinal order (stable), raw texts joined
// with "\n". Tombstones are ignored.
QString render(const std::vector<BlockRow>& rows);
// Whether `render(rows) == text`, read off the rows without making the rendering: a whole
// document's rendering was the largest thing held while a large file was imported.
bool renders(const std::vector<BlockRow>& rows, QStringView text);

} // namespace corvantis::Mirror
