#pragma once

#include "vault/StoreMode.h"

#include <QString>
#include <optional>

namespace corvantis {

// The app's handle on the vault folder.
struct VaultFolder {
    enum class FileStatus { missing, unreadable, present };

    QString root;
    StoreMode mode = StoreMode::local;

    // CORVANTIS_VAULT when set and non-empty (a scratch vault), else ~/scheduler.
    static VaultFolder fromEnvironment();

    QString path(const QString& document) const;

    // Whether a document is missing, there but not readable as UTF-8 text right now (a cloud
    // placeholder, a damaged encoding, something that is not a plain file), or readable.
    static FileStatus status(const QString& file);
    // The document's text, or nothing when it is not a readable plain UTF-8 file. Never
    // blocks on a pipe or device standing where a document should be.
    static std::optional<QString> readText(const QString& file);

    friend bool operator==(const VaultFolder&, const VaultFolder&) = default;
};

} // namespace corvantis
