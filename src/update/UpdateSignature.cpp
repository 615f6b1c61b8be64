#include "update/UpdateSignature.h"

#include "update/UnpackFunctions.h"

namespace corvantis::UpdateSignature {

namespace {

constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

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
    // OpenSSL lives in the unpacking module; a build that cannot load it trusts nothing.
    const UnpackFunctions* unpack = UnpackFunctions::load();
    return unpack && unpack->verifyEd25519(publicKey, message, signature);
}

} // namespace corvantis::UpdateSignature
