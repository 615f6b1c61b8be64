/*
 * Deflates a body and builds the gzip frame around it by hand: fixed header, raw stream, then
 * checksum and length of the uncompressed input.
 */
#include "sync/Gzip.h"

#include <zlib.h>

namespace corvantis::Gzip {

quint32 crc32(const QByteArray& input)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : input) {
        // The cast stops a negative char from sign-extending into the upper 24 bits of crc.
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::optional<QByteArray> compress(const QByteArray& input)
{
    z_stream z{};
    // Negative window bits: a raw stream, the frame is ours to write.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    const qsizetype head = out.size();
    // Room for the bound lets a single Z_FINISH call complete; anything but Z_STREAM_END counts as
    // failure.
    out.resize(head + qsizetype(deflateBound(&z, uLong(input.size()))));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = uInt(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data() + head);
    z.avail_out = uInt(out.size() - head);
    const int rc = deflate(&z, Z_FINISH);
    const qsizetype produced = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    out.resize(head + produced);
    // Trailer numbers go low byte first: 0x01020304 is appended as 04 03 02 01.
    const auto le = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    le(crc32(input));
    le(quint32(quint64(input.size()) & 0xFFFFFFFFu));
    return out;
}

} // namespace corvantis::Gzip
