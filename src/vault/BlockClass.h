#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace corvantis {

// The energy block a task belongs to; the declaration order is also the order of the blocks
// in today's list.
enum class BlockClass : quint8 { deep, light, admin };

// The word written to todos.md and shown in rationales.
QString rawValue(BlockClass b);
// Exact, case-sensitive match of the whole text; callers that accept "Deep" lower-case first.
std::optional<BlockClass> blockClassFromRaw(QStringView text);
const std::array<BlockClass, 3>& allBlockClasses();

inline size_t qHash(BlockClass b, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(b), seed);
}

} // namespace corvantis
