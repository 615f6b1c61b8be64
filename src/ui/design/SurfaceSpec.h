#pragma once

#include "ui/design/AppStyle.h"

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvantis {

// The part a surface plays; the style decides its look.
enum class SurfaceRole { card, lane, panel, header, rail, floating, bar, well, control, primary,
                         selected, chip, page };
inline constexpr std::array<SurfaceRole, 13> allSurfaceRoles{
    SurfaceRole::card,    SurfaceRole::lane,   SurfaceRole::panel,   SurfaceRole::header,
    SurfaceRole::rail,    SurfaceRole::floating, SurfaceRole::bar,   SurfaceRole::well,
    SurfaceRole::control, SurfaceRole::primary, SurfaceRole::selected, SurfaceRole::chip,
    SurfaceRole::page};
QString toText(SurfaceRole role);
// Exactly one of the thirteen words, case-sensitive.
std::optional<SurfaceRole> surfaceRoleFromText(const QString& text);

struct SurfaceInk {
    std::uint32_t hex = 0;
    double alpha = 0;
    QColor color() const;
    friend bool operator==(const SurfaceInk&, const SurfaceInk&) = default;
};

struct SurfaceShadow {
    SurfaceInk ink;
    double x = 0;
    double y = 0;
    double blur = 0;
    friend bool operator==(const SurfaceShadow&, const SurfaceShadow&) = default;
};

struct SurfaceMaterial {
    enum class Kind { solid, glass, clear };
    Kind kind = Kind::clear;
    SurfaceInk ink; // the fill of solid, the tint of glass; 000000 at 0 for clear
    static SurfaceMaterial solid(SurfaceInk ink) { return {Kind::solid, ink}; }
    static SurfaceMaterial glass(SurfaceInk tint) { return {Kind::glass, tint}; }
    static SurfaceMaterial clear() { return {Kind::clear, {}}; }
    friend bool operator==(const SurfaceMaterial&, const SurfaceMaterial&) = default;
};

struct SurfaceSpec {
    SurfaceMaterial material;
    double radius = 0;
    std::optional<SurfaceInk> edge;
    std::optional<SurfaceInk> seam;
    std::vector<SurfaceShadow> drops;
    std::vector<SurfaceShadow> insets;

    friend bool operator==(const SurfaceSpec&, const SurfaceSpec&) = default;

    // The one lookup: the role's look in a style and appearance.
    static SurfaceSpec of(SurfaceRole role, AppStyle style, bool dark);
    // The soft style's pressed-in tick well; none in the other styles.
    static std::optional<SurfaceSpec> tickWell(AppStyle style, bool dark);
};

} // namespace corvantis
