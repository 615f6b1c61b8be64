/*
 * Pins the exact text that the Google and Apple sign-in helpers, the form encoder and the stored
 * account produce and accept. Fixed inputs are compared with literal results; random values are
 * checked for length, alphabet and a difference between two draws. URL builders are read back both
 * as decoded query items, for names and order, and as fully encoded text, for escaping. The
 * readers run through tables that separate a missing value from an empty one. The tests share no
 * state, so their order doesn't matter.
 */
#include "accounts/Account.h"
#include "accounts/AppleWebAuth.h"
#include "accounts/GoogleOAuth.h"
#include "accounts/OAuthCommon.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include "AccountPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Names come back in URL order with duplicates kept, so comparing the list also catches a
// parameter that is added, repeated or moved.
QStringList queryNames(const QUrl& url)
{
    QStringList names;
    for (const auto& [name, value] : QUrlQuery(url).queryItems())
        names.append(name);
    return names;
}

// The anchors make the whole string count, and the plus sign refuses an empty one. Padding with
// '=' is refused too.
bool isBase64Url(const QString& s)
{
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return alphabet.match(s).hasMatch();
}

TEST(GoogleOAuth, ChallengeMatchesTheRfc7636Example)
{
    // The challenge is the SHA-256 of the verifier's characters as they stand, not of the bytes
    // they would decode to. Its 32 bytes give 43 base64url characters without padding.
    EXPECT_EQ(GoogleOAuth::challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(GoogleOAuth, PairIsFreshBase64UrlOfTheRightLengths)
{
    const auto a = GoogleOAuth::makePKCE();
    const auto b = GoogleOAuth::makePKCE();
    // Both optionals are dereferenced below, so a failed draw has to end the test here.
    ASSERT_TRUE(a && b);
    // Unpadded base64url carries 6 bits a character: 64 bytes are 512 bits and need 86 characters,
    // 32 bytes are 256 bits and need 43.
    EXPECT_EQ(a->verifier.size(), 86);
    EXPECT_EQ(a->challenge.size(), 43);
    EXPECT_TRUE(isBase64Url(a->verifier) && isBase64Url(a->challenge));
    // The pair has to belong together: a challenge made from another verifier would pass the
    // length and alphabet checks but fail the token exchange.
    EXPECT_EQ(GoogleOAuth::challenge(a->verifier), a->challenge);
    EXPECT_NE(a->verifier, b->verifier);
}

TEST(GoogleOAuth, AuthorizeUrlCarriesPkceAndState)
{
    const QUrl url = GoogleOAuth::authorizeUrl(QUrl(QStringLiteral("https://accounts.example.com/o/oauth2/v2/auth")),
                                               QStringLiteral("123.apps.example.com"),
                                               QStringLiteral("http://127.0.0.1:4711/"), QStringLiteral("CH"),
                                               QStringLiteral("ST"));
    EXPECT_EQ(queryNames(url), (QStringList{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                            "code_challenge_method", "state"}));
    const QString text = url.toString(QUrl::FullyEncoded);
    // The decoded items can't show how a space was written, so the encoded text is searched:
    // spaces must be %20, not '+'.
    EXPECT_TRUE(text.contains(QStringLiteral("scope=openid%20email%20profile"))) << qPrintable(text);
    // The closing '&' proves that the value ends right after the port's slash; without it a longer
    // path would match as well.
    EXPECT_TRUE(text.contains(QStringLiteral("redirect_uri=http://127.0.0.1:4711/&"))) << qPrintable(text);
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("state")), QStringLiteral("ST"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
}

TEST(GoogleOAuth, CodeIsTheFirstCodeItemOfTheQuery)
{
    struct Case {
        const char* url;
        std::optional<QString> code;
    };
    // An item with '=' and nothing after it is an empty code and still wins over a later one, so
    // "code=&code=late" gives an empty string. An item without '=' gives no code at all. Percent
    // escapes are decoded once, 4%2F0A becoming 4/0A. The bytes ED A0 80 would spell a surrogate,
    // which UTF-8 doesn't allow.
    const Case cases[] = {
        {"http://127.0.0.1:1/?state=S&code=abc", QStringLiteral("abc")},
        {"http://127.0.0.1:1/?error=access_denied", std::nullopt},
        {"http://127.0.0.1:1/#code=abc", std::nullopt},
        {"http://127.0.0.1:1/?code=&code=late", QString()},
        {"http://127.0.0.1:1/?code", std::nullopt},
        {"http://127.0.0.1:1/?code=4%2F0A", QStringLiteral("4/0A")},
        {"http://127.0.0.1:1/?code=%C3%A9t%C3%A9", QStringLiteral("\u00e9t\u00e9")},
        // Bytes that are no UTF-8 once decoded are no code: nothing stands in for them.
        {"http://127.0.0.1:1/?code=4%2F%FF%FE0A", std::nullopt},
        {"http://127.0.0.1:1/?code=%C3", std::nullopt},
        {"http://127.0.0.1:1/?code=%ED%A0%80", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoogleOAuth::code(QUrl(QString::fromLatin1(c.url))), c.code) << c.url;
}

TEST(GoogleOAuth, TokenReplyReadsOnlyTheIdToken)
{
    // There are two levels of absence. A null or missing id_token still gives a parsed reply, with
    // an empty idToken; a wrong type, a top-level array or text that isn't JSON gives no reply at
    // all.
    EXPECT_EQ(GoogleOAuth::parseTokenResponse(R"({"id_token":"x","access_token":"y"})")->idToken, QStringLiteral("x"));
    EXPECT_FALSE(GoogleOAuth::parseTokenResponse(R"({"id_token":null})")->idToken);
    EXPECT_FALSE(GoogleOAuth::parseTokenResponse(R"({"access_token":"y"})")->idToken);
    EXPECT_FALSE(GoogleOAuth::parseTokenResponse(R"(["id_token"])"));
    EXPECT_FALSE(GoogleOAuth::parseTokenResponse(R"({"id_token":5})"));
    EXPECT_FALSE(GoogleOAuth::parseTokenResponse("<html>"));
}

TEST(OAuthCommon, FormEncodingKeepsOrderAndEscapesAllButUnreserved)
{
    // Pairs stay in the order given, here b, a, c, not sorted. A space becomes %20, since a
    // literal '+' is escaped to %2B, and é is escaped as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(OAuthCommon::formEncode({{"b", "x y+z&w=v"}, {"a", "-._~"}, {"c", "read:user/é"}}),
              QByteArray("b=x%20y%2Bz%26w%3Dv&a=-._~&c=read%3Auser%2F%C3%A9"));
    EXPECT_EQ(OAuthCommon::formEncode({}), QByteArray());
}

TEST(OAuthCommon, TokensAndUserIdsThatCouldForgeALineOrAKeyAreRefused)
{
    EXPECT_TRUE(OAuthCommon::isSendableToken(QStringLiteral("abc.DEF-123_~+/=")));
    // A line break in a token could start a header of its own. Empty text, blanks, tabs and
    // characters outside ASCII are refused as well.
    for (const char* bad : {"", "two words", "line\r\nX-Evil: 1", "tab\t", "caf\xc3\xa9"})
        EXPECT_FALSE(OAuthCommon::isSendableToken(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(OAuthCommon::isUsableUserId(QStringLiteral("001234.abcd")));
    for (const char* bad : {"", "a|b", "line\nbreak"})
        EXPECT_FALSE(OAuthCommon::isUsableUserId(QString::fromUtf8(bad))) << bad;
}

TEST(AppleWebAuth, StateIs43FreshBase64UrlCharacters)
{
    const auto a = AppleWebAuth::randomState();
    const auto b = AppleWebAuth::randomState();
    ASSERT_TRUE(a && b);
    // 43 characters are the unpadded base64url length of 32 bytes.
    EXPECT_EQ(a->size(), 43);
    EXPECT_TRUE(isBase64Url(*a));
    EXPECT_NE(*a, *b);
}

TEST(AppleWebAuth, AuthorizeUrlPointsApplesAnswerAtTheServiceCallback)
{
    const QUrl url = AppleWebAuth::authorizeUrl(QUrl(QStringLiteral("https://appleid.example.com/auth/authorize")),
                                                QStringLiteral("app.example.signin"),
                                                QUrl(QStringLiteral("https://api.example.com")), QStringLiteral("S1"));
    // Unlike the Google URL this one has no code challenge, and it names a response mode.
    EXPECT_EQ(queryNames(url),
              (QStringList{"client_id", "redirect_uri", "response_type", "scope", "response_mode", "state"}));
    const QString text = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(text.contains(QStringLiteral("response_type=code%20id_token&scope=name%20email&"))) << qPrintable(text);
    // The service address is given without a path, and the callback path is added to it. The final
    // '&' again fixes where the value ends.
    EXPECT_TRUE(text.contains(QStringLiteral("redirect_uri=https://api.example.com/v1/auth/apple/callback&")))
        << qPrintable(text);
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("response_mode")), QStringLiteral("form_post"));
}

TEST(AppleWebAuth, CallbackIsReadFromTheFragmentOnly)
{
    using R = AppleWebAuth::Result;
    // Wrapping the text in an optional lets {} in the table mean "not there". The results list
    // token, user id, email, name, state and error, in that order.
    const auto q = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
    struct Case {
        const char* url;
        R expected;
    };
    // Items in the query are ignored. Names are matched by case, so Token isn't token. The first
    // item of a name decides even when empty: "token=&token=t2" gives no token, where the Google
    // reader would give an empty string. '+' stays a plus, and escapes are decoded after
    // splitting, so A%26B%3DC remains one value, A&B=C.
    const Case cases[] = {
        {"corvantis://auth#token=t1&user_id=u1&state=S1", R{q("t1"), q("u1"), {}, {}, q("S1"), {}}},
        {"corvantis://auth?token=t1&user_id=u1&state=S1", R{}},
        {"corvantis://auth#token=&token=t2&state=S1", R{{}, {}, {}, {}, q("S1"), {}}},
        {"corvantis://auth#error=user_cancelled_authorize&state=S1", R{{}, {}, {}, {}, q("S1"), q("user_cancelled_authorize")}},
        {"corvantis://auth#name=Ann+Lee&Token=t9&token", R{{}, {}, {}, q("Ann+Lee"), {}, {}}},
        {"corvantis://auth#name=A%26B%3DC&email=a%40b.c", R{{}, {}, q("a@b.c"), q("A&B=C"), {}, {}}},
        {"corvantis://auth#name=Jos%C3%A9", R{{}, {}, {}, q("Jos\xc3\xa9"), {}, {}}},
        // Bytes that are no UTF-8 once decoded are no value: nothing stands in for them, and the
        // first item of the name still decides.
        {"corvantis://auth#name=Jos%E9&email=a%40b.c%FF", R{}},
        {"corvantis://auth#token=t%C3&token=t2&user_id=u%ED%A0%80&state=S1", R{{}, {}, {}, {}, q("S1"), {}}},
        {"corvantis://auth#token=t1&user_id=u1&state=S%FE1", R{q("t1"), q("u1"), {}, {}, {}, {}}},
        {"corvantis://auth#error=bad%FF&state=S1", R{{}, {}, {}, {}, q("S1"), {}}},
        {"corvantis:", R{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppleWebAuth::result(QUrl(QString::fromUtf8(c.url))), c.expected) << c.url;
}

TEST(Account, JsonKeepsTheStoredKeysAndRefusesAnythingElse)
{
    const Account bare{QStringLiteral("tok"), QStringLiteral("u1"), std::nullopt, std::nullopt};
    // The bytes are compared exactly: an absent email or name leaves no key behind, not even a
    // null.
    EXPECT_EQ(bare.toJson(), QByteArray(R"({"token":"tok","userID":"u1"})"));
    EXPECT_EQ(Account::fromJson(bare.toJson()), bare);
    const Account full{QStringLiteral("tok"), QStringLiteral("u1"), QStringLiteral("a@b.c"), QStringLiteral("Ann")};
    EXPECT_EQ(Account::fromJson(full.toJson()), full);

    // Reading is lenient about extra keys and takes a null email as none.
    const auto read = Account::fromJson(R"({"token":"t","userID":"u","email":null,"extra":1})");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->email);
    EXPECT_FALSE(read->name);
    // Both required keys must be there under their exact names, and their values must pass rules
    // like those for tokens and user ids above: no empty token, no '|' in the user id, no line
    // break in the token.
    for (const char* bad : {R"({"token":"t","user_id":"u"})", R"({"token":"t"})", R"(["t","u"])", "",
                            R"({"token":"","userID":"u"})", R"({"token":"t","userID":"a|b"})",
                            R"({"token":"t\r\nX: y","userID":"u"})"})
        EXPECT_FALSE(Account::fromJson(bad)) << bad;
}

} // namespace
