#pragma once

#include "sync/BlockMerge.h"

#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace corvantis {

// Which block id belongs to which block of a document at one server revision, so that both
// devices of a person keep the same ids through a merge. Published as canonical JSON; a
// fetched text is accepted only through the strict decoder.
struct IdentityManifest {
    struct Entry {
        QString id;   // at most 256 UTF-8 bytes, no control or format characters
        QString hash; // the block's fingerprint: 8 lower-case hex digits
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct File {
        QString path;   // the document name
        qint64 docRev = 0;
        std::vector<Entry> ids;        // one per block, in document order
        QMap<QString, qint64> epochs;  // position (decimal text) to state epoch
        std::optional<QString> idx;    // hash of the ids joined with "\n"

        // True when this file lists exactly these blocks at exactly this revision.
        bool describes(const std::vector<BlockMerge::Block>& blocks, qint64 rev) const;
        friend bool operator==(const File&, const File&) = default;
    };

    qint64 v = 1;
    QString scope;
    std::vector<File> files;

    static constexpr qsizetype maxBytes = 1000000;

    // The manifest, or none when the text breaks any rule of the format.
    static std::optional<IdentityManifest> decode(const QString& text, const QString& scope);
    // Compact JSON, files sorted by path, members in key order; none when encoding fails.
    std::optional<QString> encoded() const;
    qsizetype entries() const;
    // The file for a document: a "p:" scope describes one document, whatever its path.
    std::optional<File> file(const QString& name) const;

    // The first 8 hex digits of the hash of a block's text.
    static QString fingerprint(const BlockMerge::Block& block);

    friend bool operator==(const IdentityManifest&, const IdentityManifest&) = default;
};

} // namespace corvantis
