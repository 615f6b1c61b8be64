#pragma once

#include <QChar>
#include <QHash>
#include <array>
#include <cstdint>

namespace corvantis {

// One colour as 0xRRGGBB.
struct Ink {
    std::uint32_t hex = 0;
    constexpr Ink() = default;
    constexpr explicit Ink(std::uint32_t value) : hex(value & 0xFFFFFFu) {}
    friend constexpr bool operator==(const Ink&, const Ink&) = default;
};

// A token: the dark (emissive) and the light (reflective) value of one colour.
struct Rail {
    Ink emissive;
    Ink reflective;
    constexpr Rail() : emissive(0), reflective(0) {}
    constexpr Rail(std::uint32_t dark, std::uint32_t light) : emissive(dark), reflective(light) {}
    friend constexpr bool operator==(const Rail&, const Rail&) = default;
};

// Every colour the app paints starts here.
namespace Tokens {
inline constexpr Rail void_{0x060607, 0xE3E7D8};
inline constexpr Rail carbon{0x0D0D0F, 0xE3E7D8};
inline constexpr Rail graphite{0x16161A, 0xD2D6C8};
inline constexpr Rail ash{0x2A2A31, 0x8A9184};
inline constexpr Rail well{0x121216, 0xD9DDCE};
inline constexpr Rail placeholder{0x43434B, 0x989D8F};
inline constexpr Rail styleWhisper{0x9BA1AE, 0x61675B};
inline constexpr Rail styleSmoke{0xAEB3BF, 0x5A6054};
inline constexpr Rail chalk{0xC7C5C1, 0x2B3122};
inline constexpr Rail bone{0xF2F0EC, 0x171B14};
inline constexpr Rail knockout{0x060607, 0xF2F0EC};
inline constexpr Rail ignition{0xE23B2F, 0xC42718};
inline constexpr Rail afterburner{0xF5813F, 0xC42718};
inline constexpr Rail afterburnerHero{0xF5813F, 0xC8571C};
inline constexpr Rail clock{0xF5813F, 0xA82214};
inline constexpr Rail moved{0xE0A94A, 0x7F5C0F};
inline constexpr Rail phosphor{0x3FD35C, 0x3E8B4B};
inline constexpr Rail annunciatorFill{0xE23B2F, 0xE23B2F};
inline constexpr Rail annunciatorMark{0xF2F0EC, 0xF2F0EC};
inline constexpr Rail vendorClaude{0xD97757, 0xD97757};
inline constexpr Rail vendorMono{0xFFFFFF, 0x000000};
inline constexpr Rail specular{0xFFFFFF, 0x171B14};
inline constexpr Rail paperGround{0x0F1218, 0xEFEEE7};
inline constexpr Rail paperRail{0x12151C, 0xE8E7DF};
inline constexpr Rail paperCard{0x1A1E27, 0xFBFAF6};
inline constexpr Rail paperControl{0x232835, 0xE6E4DB};
inline constexpr Rail softGround{0x1D2027, 0xE7E5DD};
inline constexpr Rail softRaised{0x21242C, 0xE7E5DD};
inline constexpr Rail softCard{0x23262E, 0xE9E7DF};
inline constexpr Rail softWell{0x1A1C22, 0xE5E3DA};
inline constexpr Rail lampPaper{0xF2F0EC, 0xFBFAF3};
inline constexpr Rail lampKeyline{0x060607, 0x5A6054};

// The seven project ink slots, in slot order.
inline constexpr std::array<Rail, 7> projectInks{{
    {0xF5813F, 0xC8571C},
    {0x88A868, 0x4A6234},
    {0x8FA3C8, 0x3F5478},
    {0x9A6BD0, 0x5C3A8C},
    {0x6FB3BA, 0x2F6B73},
    {0xB07A4A, 0x6B4526},
    {0xD98C9A, 0x8C3A4B},
}};

// Lamp sprite pixel letters that take a token; the others are resolved by the lamp art.
const QHash<QChar, Rail>& lamp();
} // namespace Tokens

} // namespace corvantis
