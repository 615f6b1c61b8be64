#pragma once

#include <QByteArray>
#include <optional>

// The gzip frame large push bodies travel in: one RFC 1952 member around a raw DEFLATE
// stream, with no name, time or extra fields, so the same body always frames the same way.
namespace corvantis::Gzip {

// None when the compressor reports an error.
std::optional<QByteArray> compress(const QByteArray& input);

// The CRC-32 of a gzip trailer, bit by bit.
quint32 crc32(const QByteArray& input);

} // namespace corvantis::Gzip
