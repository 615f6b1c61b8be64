#include "util/DocSyncHash.h"

#include <QCryptographicHash>
#include <QStringView>

#include <algorithm>

namespace corvantis::DocSync {

QString hash(const QString& text)
{
    // Encoded a stretch at a time: the UTF-8 of a whole document (made with room for three
    // bytes a character) was the largest thing a write held beside the text itself. A stretch
    // never ends between the halves of a surrogate pair, so the bytes are the whole text's.
    constexpr qsizetype stretch = 16 * 1024;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const QStringView all(text);
    for (qsizetype at = 0; at < all.size();) {
        qsizetype length = std::min(stretch, all.size() - at);
        if (at + length < all.size() && all[at + length - 1].isHighSurrogate() && length > 1)
            --length;
        digest.addData(all.sliced(at, length).toUtf8());
        at += length;
    }
    return QString::fromLatin1(digest.result().toHex());
}

} // namespace corvantis::DocSync
