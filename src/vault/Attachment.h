#pragma once

#include <QHashFunctions>
#include <QString>

namespace corvantis {

// A file attached to a task: its path relative to the vault, exactly as the attach: token holds
// it. The path is also its identity.
struct Attachment {
    QString relativePath;

    friend bool operator==(const Attachment&, const Attachment&) = default;
};

inline size_t qHash(const Attachment& a, size_t seed = 0) noexcept
{
    return ::qHash(a.relativePath, seed);
}

} // namespace corvantis
