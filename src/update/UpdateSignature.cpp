#include "update/UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace corvantis::UpdateSignature {

namespace {

constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Base64 that decodes without dropping anything: QByteArray's lenient mode would skip stray
// characters, so a damaged text could still decode to the right length.
QByteArray strictBase64(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0x7f)
            return {};
    }
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace

QByteArray message(const SemVer& version, const QByteArray& sha256Digest)
{
    return QByteArrayLiteral("corvantis-update-v1\nversion: ") + version.text().toLatin1()
        + QByteArrayLiteral("\nsha256: ") + sha256Digest.toHex() + '\n';
}

QByteArray publicKeyFromBase64(const QString& text)
{
    const QByteArray raw = strictBase64(text.trimmed());
    return raw.size() == kKeyBytes ? raw : QByteArray();
}

QByteArray builtInPublicKey()
{
    return publicKeyFromBase64(QStringLiteral(CORVANTIS_UPDATE_PUBLIC_KEY));
}

bool verify(const QByteArray& publicKey, const QByteArray& message, const QString& signatureBase64)
{
    if (publicKey.size() != kKeyBytes)
        return false;
    const QByteArray signature = strictBase64(signatureBase64);
    if (signature.size() != kSignatureBytes)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
        static_cast<size_t>(publicKey.size())));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally: no digest is named, and the message goes in one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size()))
        == 1;
}

} // namespace corvantis::UpdateSignature
