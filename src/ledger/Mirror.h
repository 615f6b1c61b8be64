#pragma once

#include "ledger/BlockRow.h"

#include <vector>

namespace corvantis::Mirror {

// The text a file's rows describe: the live rows in ordinal order (stable), raw texts joined
// with "\n". Tombstones are ignored.
QString render(const std::vector<BlockRow>& rows);

} // namespace corvantis::Mirror
