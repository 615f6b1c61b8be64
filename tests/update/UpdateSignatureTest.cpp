/*
 * Signs with a key pair made for the test and checks what UpdateSignature::verify accepts and
 * refuses. The signed message is built from a version and the SHA-256 of an archive, so a
 * signature holds for that pair only. The last test goes the whole way round: an outside script
 * signs a real archive, its output is decoded as a manifest, and the signature in it is verified
 * with the matching public key.
 */
#include "update/UpdateManifest.h"
#include "update/UpdateSignature.h"

#include "support/TestEnvironment.h"
#include "UpdateTestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

TEST(UpdateSignature, CoversTheVersionAndTheArchive)
{
    const test::ReleaseKey key;
    // A second, unrelated pair, used to show that a well-formed signature fails under the wrong
    // public key.
    const test::ReleaseKey stranger;
    const SemVer v149 = *SemVer::parse(u"1.49.0");
    const SemVer v150 = *SemVer::parse(u"1.50.0");
    const QByteArray archive = "the release archive";
    const QString signature = key.sign(UpdateSignature::message(v149, test::sha256Of(archive)));

    // The accepted call comes first: without it the refusals below would also pass if verify
    // refused everything.
    EXPECT_TRUE(UpdateSignature::verify(key.publicKey(), UpdateSignature::message(v149, test::sha256Of(archive)), signature));

    // Each row changes one argument of the accepted call and leaves the other two alone, so a
    // failure points at the check that let it through.
    struct Case {
        const char* what;
        QByteArray publicKey;
        QByteArray message;
        QString signature;
    };
    QString flipped = signature;
    // The replacement is still a base64 letter, so the text keeps its length and still decodes;
    // only the signature bytes differ. An 'A' becomes 'B' and anything else becomes 'A', so the
    // character is sure to change.
    flipped[3] = flipped[3] == u'A' ? u'B' : u'A';
    const Case refused[] = {
        {"another archive", key.publicKey(), UpdateSignature::message(v149, test::sha256Of("other bytes")), signature},
        {"the same archive relabelled as a newer version", key.publicKey(), UpdateSignature::message(v150, test::sha256Of(archive)), signature},
        {"signed by another key", stranger.publicKey(), UpdateSignature::message(v149, test::sha256Of(archive)), signature},
        {"a damaged signature", key.publicKey(), UpdateSignature::message(v149, test::sha256Of(archive)), flipped},
        {"a signature with stray characters", key.publicKey(), UpdateSignature::message(v149, test::sha256Of(archive)), signature + u'!'},
        {"an empty signature", key.publicKey(), UpdateSignature::message(v149, test::sha256Of(archive)), QString()},
        {"no key in the build", QByteArray(), UpdateSignature::message(v149, test::sha256Of(archive)), signature},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(UpdateSignature::verify(c.publicKey, c.message, c.signature)) << c.what;
}

TEST(UpdateSignature, KeyTextMustBeA32ByteKey)
{
    const test::ReleaseKey key;
    EXPECT_EQ(UpdateSignature::publicKeyFromBase64(QString::fromLatin1(key.publicKey().toBase64())), key.publicKey());
    EXPECT_TRUE(UpdateSignature::publicKeyFromBase64(QString()).isEmpty());
    // This is well-formed base64 that decodes to 31 bytes, so it is the length that must get it
    // refused.
    EXPECT_TRUE(UpdateSignature::publicKeyFromBase64(QString::fromLatin1(QByteArray(31, 'k').toBase64())).isEmpty());
    EXPECT_TRUE(UpdateSignature::publicKeyFromBase64(QStringLiteral("not base64 at all")).isEmpty());
    // The test build carries no key, so it must refuse to install anything.
    EXPECT_TRUE(UpdateSignature::builtInPublicKey().isEmpty());
}

// The release script signs with the openssl command line; the app must accept exactly that.
TEST(UpdateSignature, TheReleaseScriptSignsWhatTheAppChecks)
{
    QTemporaryDir dir;
    const test::ReleaseKey key;
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("key.pem")), key.privateKeyPem()));
    // The test only hashes and signs this archive and never starts the app packed in it, so the
    // marker can be /dev/null.
    const QByteArray archive = test::releaseArchive("1.49.0", QStringLiteral("/dev/null")).bytes();
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("a.tar.gz")), archive));

    QProcess sign;
    // The arguments are the key file, the version, the archive and the download address; the feed
    // record is read from standard output.
    sign.start(QStringLiteral(CORVANTIS_SIGN_SCRIPT),
               {dir.filePath(QStringLiteral("key.pem")), QStringLiteral("1.49.0"), dir.filePath(QStringLiteral("a.tar.gz")),
                QStringLiteral("https://dl.example.com/a.tar.gz")});
    ASSERT_TRUE(sign.waitForFinished(30000));
    ASSERT_EQ(sign.exitCode(), 0) << sign.readAllStandardError().toStdString();
    const std::optional<UpdateManifest> m = UpdateManifest::decode(sign.readAllStandardOutput());
    ASSERT_TRUE(m);
    // toHex gives lower-case digits and the comparison is exact, so the script has to print the
    // digest in lower case too.
    EXPECT_EQ(m->sha256, QString::fromLatin1(test::sha256Of(archive).toHex()));
    ASSERT_TRUE(m->signature);
    // The digest is computed here from the archive bytes instead of being taken from the record,
    // so the signature is tied to the archive itself.
    EXPECT_TRUE(UpdateSignature::verify(key.publicKey(), UpdateSignature::message(m->version, test::sha256Of(archive)), *m->signature));

    QProcess pub;
    pub.start(QStringLiteral(CORVANTIS_SIGN_SCRIPT), {QStringLiteral("--public-key"), dir.filePath(QStringLiteral("key.pem"))});
    ASSERT_TRUE(pub.waitForFinished(30000));
    // Text that isn't a 32-byte key parses to an empty array, which can't equal the real key, so a
    // run that printed nothing useful fails here.
    EXPECT_EQ(UpdateSignature::publicKeyFromBase64(QString::fromLatin1(pub.readAllStandardOutput())), key.publicKey());

    QProcess loose;
    // Key, archive and address are those of the accepted run; only the version text differs.
    loose.start(QStringLiteral(CORVANTIS_SIGN_SCRIPT),
                {dir.filePath(QStringLiteral("key.pem")), QStringLiteral("v1.49"), dir.filePath(QStringLiteral("a.tar.gz")),
                 QStringLiteral("https://dl.example.com/a.tar.gz")});
    ASSERT_TRUE(loose.waitForFinished(30000));
    EXPECT_NE(loose.exitCode(), 0) << "the script signs only versions the app can read";
}

} // namespace
