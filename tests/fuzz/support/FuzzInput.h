#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>

// What every fuzz target shares: taking one input apart, and stopping loudly when a reader
// breaks a promise.
namespace corvantis::fuzz {

// An input read front to back: single bytes for choices, and fields, which end at a NUL byte
// (or the end of the input). Seeds stay readable: choices are written as digits or letters,
// fields as text.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : m_bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)))
    {
    }

    bool atEnd() const { return m_pos >= m_bytes.size(); }
    // One byte, 0 past the end.
    quint8 byte();
    // A number below `n` (n > 0) from one byte.
    int pick(int n) { return byte() % n; }
    QByteArray field();
    // A field as UTF-8 text; malformed sequences become U+FFFD as they do on every read.
    QString text() { return QString::fromUtf8(field()); }
    // Everything not yet taken.
    QByteArray rest();

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

// Prints what broke, with the detail, and aborts: libFuzzer keeps the input as a crash, and
// the replay of a corpus fails.
[[noreturn]] void fail(const char* condition, const char* file, int line, const QString& detail);

// A text with its invisible characters spelled out, for failure details.
QString shown(const QString& text);
QString shown(const QStringList& lines);

} // namespace corvantis::fuzz

#define FUZZ_CHECK(condition)                                                                 \
    do {                                                                                      \
        if (!(condition))                                                                     \
            ::corvantis::fuzz::fail(#condition, __FILE__, __LINE__, QString());                \
    } while (0)

// `detail` is evaluated only when the check fails.
#define FUZZ_CHECK_MSG(condition, detail)                                                     \
    do {                                                                                      \
        if (!(condition))                                                                     \
            ::corvantis::fuzz::fail(#condition, __FILE__, __LINE__, (detail));                  \
    } while (0)
