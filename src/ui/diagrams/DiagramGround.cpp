/*
 * Turns a surface's material into an opaque colour by unpacking its red, green and blue bytes:
 * 0x336699 gives 51, 102 and 153.
 */
#include "ui/diagrams/DiagramGround.h"

#include "ui/design/OV.h"

namespace corvantis {

QColor DiagramGround::of(SurfaceRole role, AppStyle style, bool dark)
{
    const SurfaceMaterial material = SurfaceSpec::of(role, style, dark).material;
    if (material.kind == SurfaceMaterial::Kind::clear)
        return OV::carbon().resolve(dark);
    const std::uint32_t hex = material.ink.hex;
    return QColor(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
}

} // namespace corvantis
