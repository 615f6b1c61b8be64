#pragma once

#include <QString>
#include <QStringView>
#include <QHashFunctions>
#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <optional>

namespace corvantis {

// Where a vault keeps its index: `scratch` when the vault folder came from CORVANTIS_VAULT, so a
// throwaway vault never leaves an index behind in the user's support folder.
enum class StoreMode { local, scratch };

inline QString toText(StoreMode mode)
{
    return mode == StoreMode::local ? QStringLiteral("LOCAL") : QStringLiteral("SCRATCH");
}

inline std::optional<StoreMode> storeModeFromText(QStringView text)
{
    if (text == u"LOCAL")
        return StoreMode::local;
    if (text == u"SCRATCH")
        return StoreMode::scratch;
    return std::nullopt;
}

inline size_t qHash(StoreMode mode, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(mode), seed);
}

} // namespace corvantis
