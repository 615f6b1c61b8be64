/*
 * Runs UpdateManifest::decode on literal JSON and looks at the optional it answers. One test gives
 * it good records, with the optional fields filled and then empty; the other gives it documents
 * with one thing wrong each and expects no manifest at all. The tests share no state and touch
 * neither network nor disk.
 */
#include "update/UpdateManifest.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

TEST(UpdateManifest, DecodesTheWholeRecord)
{
    const auto m = UpdateManifest::decode(R"({"version":"1.49.0","url":"https://dl.example.com/c-1.49.0.tar.gz",
        "sha256":"ABCDEF","notes":"Faster","published":"2025-03-01T10:30:00+01:00","min_os":"6.1",
        "signature":"c2ln","extra":[1,2]})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->version.text(), u"1.49.0");
    EXPECT_EQ(m->url, QUrl(QStringLiteral("https://dl.example.com/c-1.49.0.tar.gz")));
    EXPECT_EQ(m->sha256, u"ABCDEF") << "kept as published; the install compares it lower-cased";
    EXPECT_EQ(m->notes, QStringLiteral("Faster"));
    EXPECT_EQ(m->minOS, QStringLiteral("6.1"));
    EXPECT_EQ(m->signature, QStringLiteral("c2ln"));
    ASSERT_TRUE(m->published);
    // Compared in UTC, so the offset has to be applied: 10:30 at +01:00 is 09:30 UTC.
    EXPECT_EQ(m->published->toUTC(), QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC));

    // An optional field that is null counts like one that is absent: here notes and min_os are
    // null, published and signature are left out, and all four come out empty.
    const auto bare = UpdateManifest::decode(R"({"version":"1.49.0","url":"https://h/a","sha256":"x","notes":null,"min_os":null})");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->notes);
    EXPECT_FALSE(bare->minOS);
    EXPECT_FALSE(bare->published);
    EXPECT_FALSE(bare->signature);
}

TEST(UpdateManifest, AnySpoiledFieldSpoilsTheDocument)
{
    // An optional field may be missing or null, but a wrong type there (notes 7, signature false)
    // rejects the whole record. The same goes for a published time with fractions of a second or
    // without an offset.
    const char* documents[] = {
        R"({"url":"https://h/a","sha256":"x"})",                                 // no version
        R"({"version":"1.49.0","url":"https://h/a"})",                          // no sha256
        R"({"version":1.49,"url":"https://h/a","sha256":"x"})",                 // version not text
        R"({"version":"1.49.0","url":"not a url","sha256":"x"})",
        R"({"version":"1.49.0","url":"/relative/path","sha256":"x"})",
        R"({"version":"1.49.0","url":"https://h/a","sha256":"x","published":"2025-03-01T09:30:00.250Z"})",
        R"({"version":"1.49.0","url":"https://h/a","sha256":"x","published":"2025-03-01T09:30:00"})",
        R"({"version":"1.49.0","url":"https://h/a","sha256":"x","notes":7})",
        R"({"version":"1.49.0","url":"https://h/a","sha256":"x","signature":false})",
        // A version that isn't strict SemVer would name a folder outside versions/.
        R"({"version":"1.49.0/../../../.config/autostart/x","url":"https://h/a","sha256":"x"})",
        R"({"version":"v1.49","url":"https://h/a","sha256":"x"})",
        R"(["version","1.49.0"])",
        "",
    };
    for (const char* doc : documents)
        EXPECT_FALSE(UpdateManifest::decode(doc)) << doc;
}

} // namespace
