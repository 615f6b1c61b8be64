/*
 * Hashes the UTF-8 bytes in a single OpenSSL call, with DocSync::hash as the fallback when that
 * call fails.
 */
#include "ledger/Digest.h"

#include "util/DocSyncHash.h"

#include <openssl/evp.h>

namespace corvantis::LedgerDigest {

QString of(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), md, &size, EVP_sha256(), nullptr) != 1)
        return DocSync::hash(text);
    // fromRawData only borrows md; toHex makes its own bytes.
    return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char*>(md), int(size)).toHex());
}

} // namespace corvantis::LedgerDigest
