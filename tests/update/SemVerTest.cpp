#include "update/SemVer.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

TEST(SemVer, ReadsOnlyTheStrictGrammar)
{
    struct Case {
        const char16_t* text;
        bool ok;
    };
    const Case cases[] = {
        {u"1.49.0", true},
        {u"0.0.0", true},
        {u"2.0.0-rc.1", true},
        {u"1.0.0-alpha.beta.1+build.5-x", true},
        {u"1.0.0+20130313144700", true},
        {u"18446744073709551616.0.0", true}, // past 64 bits, still a version
        // A feed version names a folder: nothing that could be a path gets through.
        {u"1.49.0/../../../.config/autostart/x", false},
        {u"../1.49.0", false},
        {u"1.49.0\n", false},
        {u"1.49.0 ", false},
        // Loose spellings the old comparison accepted.
        {u"v1.4.0", false},
        {u"1.4", false},
        {u"1.4.0.1", false},
        {u"01.4.0", false},
        {u"1.4.0-01", false},
        {u"1.4.0-", false},
        {u"1.4.0+", false},
        {u"1.x.0", false},
        {u"\u0661.2.3", false}, // an Arabic-Indic digit is no version digit
        {u"", false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::optional<SemVer> v = SemVer::parse(text);
        EXPECT_EQ(v.has_value(), c.ok) << text.toStdString();
        if (v) {
            EXPECT_EQ(v->folderName(), text);
        }
    }
    EXPECT_FALSE(SemVer::parse(QString(129, u'1')));
}

TEST(SemVer, OrdersByPrecedence)
{
    // Each is older than the next (the chain of semver.org, and the cases the loose comparison
    // got wrong: a release candidate above its release, numbers compared as text).
    const char16_t* chain[] = {
        u"1.0.0-alpha", u"1.0.0-alpha.1", u"1.0.0-alpha.beta", u"1.0.0-beta", u"1.0.0-beta.2",
        u"1.0.0-beta.11", u"1.0.0-rc.1", u"1.0.0", u"1.9.9", u"1.10.0", u"2.0.0-rc.1", u"2.0.0",
        u"18446744073709551615.0.0", u"18446744073709551616.0.0",
    };
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        const SemVer older = *SemVer::parse(QString::fromUtf16(chain[i]));
        const SemVer newer = *SemVer::parse(QString::fromUtf16(chain[i + 1]));
        EXPECT_TRUE(older < newer) << older.text().toStdString() << " < " << newer.text().toStdString();
        EXPECT_TRUE(newer > older);
        EXPECT_FALSE(older == newer);
    }
}

TEST(SemVer, BuildMetadataHasNoPrecedenceButIsPartOfTheVersion)
{
    const SemVer a = *SemVer::parse(u"1.0.0+a");
    const SemVer b = *SemVer::parse(u"1.0.0+b");
    const SemVer plain = *SemVer::parse(u"1.0.0");
    EXPECT_TRUE((a <=> b) == 0);
    EXPECT_TRUE((a <=> plain) == 0);
    EXPECT_FALSE(a == b) << "equal precedence, different releases";
    EXPECT_FALSE(a > plain);
    EXPECT_TRUE(*SemVer::parse(u"1.0.0-alpha") < plain) << "a pre-release is not its release";
}

TEST(DottedVersion, ComparesSystemVersionsNumerically)
{
    EXPECT_EQ(DottedVersion::compare(u"6.1.0", u"6.1"), 0);
    EXPECT_EQ(DottedVersion::compare(u"6.10.0", u"6.9"), 1);
    EXPECT_EQ(DottedVersion::compare(u"5.4", u"6"), -1);
    EXPECT_EQ(DottedVersion::compare(u"6.1.0-18-amd64", u"6.1.0"), 0);
    EXPECT_EQ(DottedVersion::compare(u"", u"0"), 0);
}

} // namespace
