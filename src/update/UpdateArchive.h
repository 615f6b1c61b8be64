#pragma once

#include <QString>

namespace corvantis::UpdateArchive {

// The folder at the top of a release archive; what is inside it becomes the version folder.
inline constexpr char kTopFolder[] = "Corvantis";

struct Result {
    enum class Kind {
        ok,
        unreadable,   // not an archive libarchive reads, damaged, or a name given twice
        unsafePath,   // an absolute path or a ".." component
        linkOut,      // a symbolic link that leads out of the release, or an absolute one
        specialFile,  // a device, FIFO, socket or hard link
        missingApp,   // nothing under the top folder
        writeFailed,  // the disk refused (full, permissions); `detail` has the system's words
    };
    Kind kind = Kind::ok;
    QString detail; // the offending entry's name, or the system's description, for the log

    bool ok() const { return kind == Kind::ok; }
};

// Unpacks what lies under "Corvantis/" in the archive (zip or tar, optionally gzip, xz or
// zstd compressed) into `destination`, which must not exist yet and is created here. Every
// entry is checked before anything of it is written, entries outside the top folder are
// skipped, permissions keep at most rwxr-xr-x, and once all is written every link is resolved
// through the written tree and must end inside it. On any failure `destination` is removed
// again, so nothing half-unpacked stays behind. Blocks; run it off the main thread.
Result extract(const QString& archivePath, const QString& destination);

} // namespace corvantis::UpdateArchive
