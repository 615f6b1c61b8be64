#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <variant>

namespace corvantis {

// A block's id as its row keeps it. Most ids are UUIDs the ledger minted (UUIDv7::mint: lower-case
// hex in groups of 8-4-4-4-12); those are kept as their 16 bytes, where their text took 90 bytes
// of its own and most of what ten thousand kept rows held. Any other text (done.md's derived
// ids, an id another program wrote, upper case, braces) is kept as it is, so every id reads back
// exactly as it was given.
class BlockID {
public:
    BlockID() = default;
    BlockID(const QString& text); // NOLINT: ids are given and read as text throughout

    QString text() const;
    operator QString() const { return text(); } // NOLINT
    // Ids go to the index's statements as JSON lists.
    operator QJsonValue() const { return text(); } // NOLINT
    // Whether the id is kept as its 16 bytes.
    bool compact() const { return std::holds_alternative<Bytes>(m_id); }

    friend bool operator==(const BlockID& a, const BlockID& b) { return a.m_id == b.m_id; }
    friend bool operator==(const BlockID& a, const QString& b) { return a == BlockID(b); }

private:
    using Bytes = std::array<std::uint8_t, 16>;
    // Canonical text is always kept as bytes, so the two forms never hold the same id and
    // comparing the alternatives compares the texts.
    std::variant<QString, Bytes> m_id;
};

} // namespace corvantis
