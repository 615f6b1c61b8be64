/*
 * Builds the look of a surface from its role, the app style and the dark or light appearance, and
 * turns roles into words and back. SurfaceSpec::of picks one of three style functions, each of
 * which maps a role to a spec through the small solid, glass and clear builders. Nothing is cached
 * here: a call assembles a new value, shadows included. Shadow lists are painted in the order they
 * are written, so a later entry lies over an earlier one.
 */
#include "ui/design/SurfaceSpec.h"

namespace corvantis {

QString toText(SurfaceRole role)
{
    switch (role) {
    case SurfaceRole::card: return QStringLiteral("card");
    case SurfaceRole::lane: return QStringLiteral("lane");
    case SurfaceRole::panel: return QStringLiteral("panel");
    case SurfaceRole::header: return QStringLiteral("header");
    case SurfaceRole::rail: return QStringLiteral("rail");
    case SurfaceRole::floating: return QStringLiteral("floating");
    case SurfaceRole::bar: return QStringLiteral("bar");
    case SurfaceRole::well: return QStringLiteral("well");
    case SurfaceRole::control: return QStringLiteral("control");
    case SurfaceRole::primary: return QStringLiteral("primary");
    case SurfaceRole::selected: return QStringLiteral("selected");
    case SurfaceRole::chip: return QStringLiteral("chip");
    case SurfaceRole::page: return QStringLiteral("page");
    }
    return {};
}

// Compares against the word of each listed role, so a role added to the enum must also join
// allSurfaceRoles to be found. Empty text matches none and gives nullopt.
std::optional<SurfaceRole> surfaceRoleFromText(const QString& text)
{
    for (SurfaceRole r : allSurfaceRoles) {
        if (toText(r) == text)
            return r;
    }
    return std::nullopt;
}

// Splits 0xRRGGBB by shifts and drops bits above the low 24: 0x1A1E27 gives 26, 30, 39.
QColor SurfaceInk::color() const
{
    QColor c = QColor::fromRgb(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
    // fromRgb makes an opaque colour, so the alpha goes on afterwards.
    c.setAlphaF(float(alpha));
    return c;
}

namespace {

using Role = SurfaceRole;
using Shadows = std::vector<SurfaceShadow>;

SurfaceInk ink(std::uint32_t hex, double alpha)
{
    return {hex, alpha};
}
SurfaceShadow sh(std::uint32_t hex, double alpha, double x, double y, double blur)
{
    return {{hex, alpha}, x, y, blur};
}
// Leaves edge and seam unset; a role that needs one sets it on the returned spec. At alpha 1 the
// painter draws the drop shadows whole and covers them with the fill; below 1 it clips them to the
// outside of the shape.
SurfaceSpec solid(std::uint32_t hex, double alpha, double radius, Shadows drops = {},
                  Shadows insets = {})
{
    return {SurfaceMaterial::solid(ink(hex, alpha)), radius, std::nullopt, std::nullopt,
            std::move(drops), std::move(insets)};
}
// Takes no insets, because the painter draws those for solid fills alone.
SurfaceSpec glass(std::uint32_t hex, double alpha, double radius, SurfaceInk edge,
                  Shadows drops = {})
{
    return {SurfaceMaterial::glass(ink(hex, alpha)), radius, edge, std::nullopt, std::move(drops),
            {}};
}
SurfaceSpec clear(double radius)
{
    return {SurfaceMaterial::clear(), radius, std::nullopt, std::nullopt, {}, {}};
}

// Horizon is paper: opaque flat fills, soft downward shadows on the raised roles, the rail a
// flat column with a hairline seam; only floating is glass.
SurfaceSpec horizon(Role role, bool dark)
{
    // A tight contact shadow, then a wide soft one that sets how far the paint spills: in dark,
    // blur 22 plus 2 of padding plus offset 8 reaches 32 beyond the bounds.
    const Shadows raised = dark ? Shadows{sh(0x000000, 0.25, 0, 1, 2), sh(0x000000, 0.35, 0, 8, 22)}
                                : Shadows{sh(0x000000, 0.05, 0, 1, 2), sh(0x000000, 0.06, 0, 6, 18)};
    const std::uint32_t card = dark ? 0x1A1E27 : 0xFBFAF6;
    const std::uint32_t control = dark ? 0x232835 : 0xE6E4DB;
    switch (role) {
    case Role::card: return solid(card, 1, 14, raised);
    case Role::lane: return clear(0);
    case Role::panel: return solid(card, 1, 18);
    case Role::header: return clear(0);
    case Role::rail: {
        SurfaceSpec s = solid(dark ? 0x12151C : 0xE8E7DF, 1, 0);
        // The painter draws the seam 1 wide inside the right edge, so it takes no room outside the
        // bounds.
        s.seam = dark ? ink(0xFFFFFF, 0.05) : ink(0x000000, 0.06);
        return s;
    }
    case Role::floating:
        return dark ? glass(0x10141E, 0.45, 14, ink(0xFFFFFF, 0.12))
                    : glass(0xFAF8F1, 0.55, 14, ink(0xFFFFFF, 0.5), {sh(0x282614, 0.1, 0, 6, 18)});
    case Role::bar:
        return dark ? solid(card, 1, 16, {sh(0x000000, 0.35, 0, 10, 26)})
                    : solid(card, 1, 16, {sh(0x000000, 0.05, 0, 1, 2), sh(0x000000, 0.08, 0, 10, 26)});
    case Role::well: return solid(control, 1, 10);
    case Role::control: return solid(control, 1, 10);
    case Role::primary: return solid(dark ? 0xE23B2F : 0xC42718, 1, 10);
    case Role::selected: return solid(card, 1, 10, raised);
    case Role::chip: return clear(8);
    case Role::page: return solid(dark ? 0x0F1218 : 0xEFEEE7, 1, 0);
    }
    return clear(0);
}

// Window is glass over the scenery: the large roles are tinted glass with a white edge, the
// small inner roles translucent white; light shadows use a warm brown instead of black.
SurfaceSpec window(Role role, bool dark)
{
    const SurfaceInk darkEdge = ink(0xFFFFFF, 0.12);
    // Shared by panel, header, rail and the dark bar. It needs the most room around the widget: 44
    // + 2 + 18 = 64, where the light bar's own shadow needs 30 + 2 + 12 = 44.
    const Shadows deep = dark ? Shadows{sh(0x000000, 0.35, 0, 18, 44)}
                              : Shadows{sh(0x282614, 0.18, 0, 18, 44)};
    switch (role) {
    case Role::card:
        return dark ? solid(0x1A1E28, 0.72, 16, {sh(0x000000, 0.3, 0, 8, 22)})
                    : solid(0xFBFAF6, 0.88, 16,
                            {sh(0x282614, 0.06, 0, 1, 2), sh(0x282614, 0.1, 0, 8, 22)});
    case Role::lane:
        return dark ? glass(0x10141E, 0.42, 20, darkEdge)
                    : glass(0xFAF8F1, 0.5, 20, ink(0xFFFFFF, 0.45));
    case Role::panel:
        return dark ? glass(0x10141E, 0.42, 20, darkEdge, deep)
                    : glass(0xFAF8F1, 0.56, 20, ink(0xFFFFFF, 0.55), deep);
    case Role::header:
        return dark ? glass(0x10141E, 0.42, 22, darkEdge, deep)
                    : glass(0xFAF8F1, 0.56, 22, ink(0xFFFFFF, 0.55), deep);
    case Role::rail:
        return dark ? glass(0x10141E, 0.42, 22, darkEdge, deep)
                    : glass(0xFAF8F1, 0.62, 22, ink(0xFFFFFF, 0.55), deep);
    case Role::floating:
        return dark ? glass(0x10141E, 0.45, 14, darkEdge)
                    : glass(0xFAF8F1, 0.55, 14, ink(0xFFFFFF, 0.5), {sh(0x282614, 0.1, 0, 6, 18)});
    case Role::bar:
        return dark ? glass(0x10141E, 0.42, 20, darkEdge, deep)
                    : glass(0xFAF8F1, 0.55, 20, ink(0xFFFFFF, 0.55),
                            {sh(0x282614, 0.16, 0, 12, 30)});
    // The fill is white in both appearances and the alpha makes the difference: 0.06 only lifts a
    // dark ground a little, while 0.7 covers most of a light one.
    case Role::well: return solid(0xFFFFFF, dark ? 0.06 : 0.7, 12);
    case Role::control: return solid(0xFFFFFF, dark ? 0.06 : 0.55, 10);
    case Role::primary: return solid(dark ? 0xE23B2F : 0xC42718, 1, 10);
    case Role::selected:
        return dark ? solid(0xFFFFFF, 0.06, 12)
                    : solid(0xFFFFFF, 0.72, 12,
                            {sh(0x282614, 0.08, 0, 1, 2), sh(0x282614, 0.08, 0, 4, 12)});
    case Role::chip:
        return dark ? glass(0x10141E, 0.42, 8, darkEdge)
                    : glass(0xFAF8F1, 0.56, 8, ink(0xFFFFFF, 0.5));
    case Role::page: return solid(dark ? 0x0F1218 : 0xEFEEE7, 1, 0);
    }
    return clear(0);
}

// Soft is raised paper: raised roles cast a light shadow up-left and a shade down-right;
// pressed-in roles take the same two colours as inset shadows, shade first.
SurfaceSpec soft(Role role, bool dark)
{
    const std::uint32_t shade = dark ? 0x000000 : 0xA6A08C;
    const double shadeAlpha = dark ? 0.6 : 0.42;
    const double lightAlpha = dark ? 0.05 : 0.9;
    // raised(6, 14, 16) puts the light at (-6, -6) with blur 14 and the shade at (6, 6) with blur
    // 16. The order matters: primary replaces the entry at index 1, which must stay the shade.
    auto raised = [&](double off, double lightBlur, double shadeBlur) {
        return Shadows{sh(0xFFFFFF, lightAlpha, -off, -off, lightBlur),
                       sh(shade, shadeAlpha, off, off, shadeBlur)};
    };
    // An inset colours what lies outside the shape once moved by the offset. A positive offset
    // therefore darkens the top and left inner edges, and the light falls along the bottom and
    // right, the reverse of raised.
    auto pressed = [&](double off, double blur) {
        return Shadows{sh(shade, shadeAlpha, off, off, blur),
                       sh(0xFFFFFF, lightAlpha, -off, -off, blur)};
    };
    const std::uint32_t raisedFill = dark ? 0x21242C : 0xE7E5DD;
    const std::uint32_t wellFill = dark ? 0x1A1C22 : 0xE5E3DA;
    switch (role) {
    case Role::card: return solid(dark ? 0x23262E : 0xE9E7DF, 1, 18, raised(6, 14, 16));
    case Role::lane: return solid(wellFill, 1, 26, {}, pressed(5, 12));
    case Role::panel: return solid(raisedFill, 1, 18, raised(6, 14, 16));
    case Role::header: return solid(raisedFill, 1, 26, raised(6, 14, 16));
    case Role::rail: return clear(0);
    case Role::floating: return solid(raisedFill, 1, 16, raised(4, 10, 12));
    case Role::bar: return solid(raisedFill, 1, 20, raised(6, 14, 16));
    case Role::well: return solid(wellFill, 1, 12, {}, pressed(4, 9));
    case Role::control: return solid(raisedFill, 1, 10, raised(3, 7, 8));
    case Role::primary: {
        Shadows drops = raised(3, 7, 8);
        // Replaces the neutral shade with a reddish one at the same offset 3 and blur 8, so the
        // shadow keeps its place and size. Dark keeps its black shade.
        if (!dark)
            drops[1] = sh(0xA02814, 0.35, 3, 3, 8);
        return solid(dark ? 0xE23B2F : 0xC42718, 1, 10, drops);
    }
    case Role::selected: return solid(wellFill, 1, 14, {}, pressed(3, 8));
    case Role::chip: return solid(raisedFill, 1, 8, raised(3, 7, 8));
    case Role::page: return solid(dark ? 0x1D2027 : 0xE7E5DD, 1, 0);
    }
    return clear(0);
}

} // namespace

SurfaceSpec SurfaceSpec::of(SurfaceRole role, AppStyle style, bool dark)
{
    switch (style) {
    case AppStyle::horizon: return horizon(role, dark);
    case AppStyle::window: return window(role, dark);
    case AppStyle::soft: return soft(role, dark);
    }
    // A style value outside the enum falls back to horizon, so the caller still gets a spec.
    return horizon(role, dark);
}

std::optional<SurfaceSpec> SurfaceSpec::tickWell(AppStyle style, bool dark)
{
    if (style != AppStyle::soft)
        return std::nullopt;
    // Fill, shade and alphas repeat those of soft's well role, since they are locals there; a
    // change to one has to be made in both to keep them matching. The offsets and blur are what
    // pressed(2, 5) would give.
    if (dark)
        return solid(0x1A1C22, 1, 9, {},
                     {sh(0x000000, 0.6, 2, 2, 5), sh(0xFFFFFF, 0.05, -2, -2, 5)});
    return solid(0xE5E3DA, 1, 9, {}, {sh(0xA6A08C, 0.42, 2, 2, 5), sh(0xFFFFFF, 0.9, -2, -2, 5)});
}

} // namespace corvantis
