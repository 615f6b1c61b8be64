/*
 * Turns the three energy blocks into their lower-case words and back, and lists them in order; the
 * two mappings must agree, since a word written by one is read by the other.
 */
#include "vault/BlockClass.h"

namespace corvantis {

QString rawValue(BlockClass b)
{
    switch (b) {
    case BlockClass::deep:
        return QStringLiteral("deep");
    case BlockClass::light:
        return QStringLiteral("light");
    case BlockClass::admin:
        return QStringLiteral("admin");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<BlockClass> blockClassFromRaw(QStringView text)
{
    if (text == u"deep")
        return BlockClass::deep;
    if (text == u"light")
        return BlockClass::light;
    if (text == u"admin")
        return BlockClass::admin;
    return std::nullopt;
}

const std::array<BlockClass, 3>& allBlockClasses()
{
    static const std::array<BlockClass, 3> all{BlockClass::deep, BlockClass::light, BlockClass::admin};
    return all;
}

} // namespace corvantis
