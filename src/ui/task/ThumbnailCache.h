#pragma once

#include "vault/Attachment.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

namespace corvantis {

// Thumbnails of image attachments, decoded off the main thread and kept by file and
// modification time, so a gallery repaints (a hover, a scroll) without touching the disk and a
// changed file is read again. Used on the main thread; the decoding runs in the global pool.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static ThumbnailCache& shared();

    enum class State { pending, picture, none };
    struct Entry {
        State state = State::pending;
        QImage image;
    };

    // The thumbnail of the attachment as the file is now; starts decoding when it is not known
    // yet (the answer is then pending, and `ready` follows).
    Entry request(const Attachment& attachment, const QString& home);
    // How many decodes were started (tests check that repaints do not decode again).
    int decodesStarted() const { return m_started; }
    // Whether a decode started has yet to land.
    bool decoding() const { return !m_pending.isEmpty(); }
    void clear();

signals:
    void ready(const QString& key);

private:
    ThumbnailCache() = default;
    static QString keyOf(const QString& path, qint64 modified, qint64 size);

    QCache<QString, QImage> m_pictures{48 * 1024 * 1024};
    QHash<QString, bool> m_none;    // keys known to give no picture
    QHash<QString, bool> m_pending; // keys being decoded
    int m_started = 0;
};

} // namespace corvantis
