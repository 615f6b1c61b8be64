#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The agents' own configuration files: read whole, changed in the entries the app owns and
// replaced whole. Their owners rewrite some of them all the time (Claude Code keeps its state
// in ~/.claude.json), and people keep them as links into a dotfiles repository.
namespace corvantis::ConfigFile {

// The file that holds the bytes: `path` with every symbolic link followed (relative targets
// taken from the link's folder). Empty when the links loop.
QString resolved(const QString& path);

struct Content {
    enum class Status { missing, read, unreadable };
    Status status = Status::missing;
    QByteArray bytes;

    bool missing() const { return status == Status::missing; }
    bool ok() const { return status == Status::read; }
};
Content read(const QString& path);

// What an edit makes of the current bytes (absent for a missing file).
struct Edit {
    enum class Kind { keep, replace, refuse };
    Kind kind = Kind::keep;
    QByteArray bytes;

    static Edit keep() { return {Kind::keep, {}}; }
    static Edit refuse() { return {Kind::refuse, {}}; }
    static Edit replace(QByteArray b) { return {Kind::replace, std::move(b)}; }
};
using Editor = std::function<Edit(const std::optional<QByteArray>& current)>;

enum class Update { unchanged, written, refused, failed };

// Applies `edit` to the file and writes the result through any links, keeping the file's
// permissions. The file is read again just before it is replaced; when another program
// changed it meanwhile, the edit runs again on the fresh bytes, so that program's change is
// kept. `written` only when the new bytes are in place.
Update update(const QString& path, const Editor& edit, bool createFolders);

} // namespace corvantis::ConfigFile
