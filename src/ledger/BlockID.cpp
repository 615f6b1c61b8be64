/*
 * Packs id text into 16 bytes when it is 36 characters of lower-case hex with dashes in the UUID
 * places, and writes the same text back on request. The constructor and text() both ask dashAt for
 * the layout, so they agree on it; other text is kept whole.
 */
#include "ledger/BlockID.h"

#include <optional>

namespace corvantis {

namespace {

constexpr char16_t hexDigits[] = u"0123456789abcdef";

// Upper case gives no value: text() writes lower-case digits, so a packed "A" would come back as
// "a".
std::optional<int> lowerHex(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return std::nullopt;
}

bool dashAt(qsizetype k)
{
    return k == 8 || k == 13 || k == 18 || k == 23;
}

} // namespace

BlockID::BlockID(const QString& text)
{
    if (text.size() == 36) {
        Bytes b{};
        size_t n = 0;
        bool canonical = true;
        for (qsizetype k = 0; canonical && k < 36; ++k) {
            const char16_t c = text[k].unicode();
            if (dashAt(k)) {
                canonical = c == u'-';
                continue;
            }
            const std::optional<int> v = lowerHex(c);
            canonical = v.has_value();
            if (canonical) {
                // Even digits fill a byte's high half, odd ones its low half: "a7" gives 0xa0,
                // then 0xa7.
                b[n / 2] = std::uint8_t(b[n / 2] | (n % 2 == 0 ? *v << 4 : *v));
                ++n;
            }
        }
        if (canonical) {
            m_id = b;
            return;
        }
    }
    m_id = text;
}

QString BlockID::text() const
{
    if (const QString* t = std::get_if<QString>(&m_id))
        return *t;
    const Bytes& b = std::get<Bytes>(m_id);
    QString out(36, Qt::Uninitialized);
    QChar* d = out.data();
    qsizetype k = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        if (dashAt(k))
            d[k++] = u'-';
        d[k++] = hexDigits[b[i] >> 4];
        d[k++] = hexDigits[b[i] & 0xF];
    }
    return out;
}

} // namespace corvantis
