#pragma once

#include "vault/StoreMode.h"

#include <QString>
#include <optional>

namespace corvantis {

// The app's handle on the vault folder, and the one judge of whether a vault document can be
// used right now: the store's write paths, the sync cycle and the MCP server's tools all ask
// here before they write over a document or take it for absent.
struct VaultFolder {
    enum class FileStatus { missing, unreadable, present };

    // A document's status with the text that settled it: the text only when `present`.
    struct Document {
        FileStatus status = FileStatus::missing;
        std::optional<QString> text;
    };

    QString root;
    StoreMode mode = StoreMode::local;

    // CORVANTIS_VAULT when set and non-empty (a scratch vault), else ~/scheduler.
    static VaultFolder fromEnvironment();

    QString path(const QString& document) const;

    // Whether a document is missing, there but not readable as UTF-8 text right now (a cloud
    // placeholder beside it, a damaged encoding, something that is not a plain file), or
    // readable. Changes and creates nothing.
    static FileStatus status(const QString& file);
    // The same, keeping the text it read, for a caller that goes on with it.
    static Document document(const QString& file);
    // Whether anything at all stands where the file's cloud placeholder would ("." + name +
    // ".icloud" beside it), a link that leads nowhere included.
    static bool hasPlaceholder(const QString& file);
    // The document's text, or nothing when it is not a readable plain UTF-8 file. Never
    // blocks on a pipe or device standing where a document should be.
    static std::optional<QString> readText(const QString& file);

    friend bool operator==(const VaultFolder&, const VaultFolder&) = default;
};

} // namespace corvantis
