#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace corvantis {

// A hybrid logical clock stamp. Stamps are stored and compared as text, so the text form is
// fixed-width ("%012llx%04hx:" + device) and its plain string order is the stamp order.
struct HLC {
    std::uint64_t ms = 0;
    std::uint16_t counter = 0;
    QString device;

    QString text() const;
    static std::optional<HLC> parse(const QString& text);

    // The next stamp after `last` at wall clock `now`: never goes backwards, even when the
    // wall clock does; the counter carries the order until the clock catches up.
    static HLC advance(const HLC& last, std::uint64_t now, const QString& device);

    friend bool operator==(const HLC& a, const HLC& b)
    {
        return a.ms == b.ms && a.counter == b.counter && a.device == b.device;
    }
    friend bool operator<(const HLC& a, const HLC& b) { return a.text() < b.text(); }
    friend bool operator>(const HLC& a, const HLC& b) { return b < a; }
    friend bool operator<=(const HLC& a, const HLC& b) { return !(b < a); }
    friend bool operator>=(const HLC& a, const HLC& b) { return !(a < b); }
};

size_t qHash(const HLC& h, size_t seed = 0);

namespace UUIDv7 {
// A version-7 UUID whose time part is `ms`; the other 74 bits come from the system's
// cryptographic random source.
QString mint(std::uint64_t ms);
} // namespace UUIDv7

} // namespace corvantis
