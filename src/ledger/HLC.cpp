/*
 * Turns clock stamps into text and back, works out the next stamp, and mints UUIDs. Writer and
 * parser share one layout, 12 hex digits of time, 4 of counter, a colon, then the device, so they
 * must change together.
 */
#include "ledger/HLC.h"

#include <QHashFunctions>
#include <QRandomGenerator>

namespace corvantis {

namespace {

const char kHex[] = "0123456789abcdef";

void appendHex(QString& out, std::uint64_t v, int digits)
{
    // Highest digit first, padded with zeros: 255 in four digits gives "00ff".
    for (int i = digits - 1; i >= 0; --i)
        out.append(QLatin1Char(kHex[(v >> (4 * i)) & 0xF]));
}

std::optional<std::uint64_t> readHex(QStringView s)
{
    std::uint64_t v = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        int d;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else
            return std::nullopt;
        v = (v << 4) | std::uint64_t(d);
    }
    return v;
}

} // namespace

QString HLC::text() const
{
    QString out;
    out.reserve(17 + device.size());
    appendHex(out, ms, 12);
    appendHex(out, counter, 4);
    out.append(u':');
    out.append(device);
    return out;
}

std::optional<HLC> HLC::parse(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    // Only the first colon is checked, so a device may hold colons itself.
    if (colon != 16)
        return std::nullopt;
    const auto ms = readHex(QStringView(text).left(12));
    const auto counter = readHex(QStringView(text).mid(12, 4));
    if (!ms || !counter)
        return std::nullopt;
    return HLC{*ms, std::uint16_t(*counter), text.mid(17)};
}

HLC HLC::advance(const HLC& last, std::uint64_t now, const QString& device)
{
    // A clock that stands still or runs back keeps the old time and raises the counter. When that
    // is full, the time moves on instead: 100 with 65535 becomes 101 with 0.
    if (last.ms >= now) {
        if (last.counter < 65535)
            return HLC{last.ms, std::uint16_t(last.counter + 1), device};
        return HLC{last.ms + 1, 0, device};
    }
    return HLC{now, 0, device};
}

size_t qHash(const HLC& h, size_t seed)
{
    return qHashMulti(seed, quint64(h.ms), h.counter, h.device);
}

namespace UUIDv7 {

QString mint(std::uint64_t ms)
{
    unsigned char b[16];
    // The time goes in highest byte first, so UUIDs of later milliseconds sort later as text.
    for (int i = 0; i < 6; ++i)
        b[i] = static_cast<unsigned char>((ms >> (8 * (5 - i))) & 0xFF);
    quint32 rnd[3];
    QRandomGenerator::system()->fillRange(rnd, 3);
    const auto* r = reinterpret_cast<const unsigned char*>(rnd);
    for (int i = 6; i < 16; ++i)
        b[i] = r[i - 6];
    // Overwrites the top four bits with version 7 and, two bytes on, the top two with the variant.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x70);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.append(u'-');
        appendHex(out, b[i], 2);
    }
    return out;
}

} // namespace UUIDv7

} // namespace corvantis
