/*
 * Pins the JSON form of call records and their answers: the word for each enum value, which field
 * values are readable, and how ids are made. sample() gives one readable record, and sampleWith()
 * sends it through toJson() and changes a single key, so a table row that fails to read does so
 * because of that key alone. The remaining tests compare what comes back from fromJson() with what
 * went in.
 */
#include "agentrecords/CallRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>
#include "support/AgentsPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// The milliseconds default to zero because the JSON keeps whole seconds: only such times compare
// equal after a round trip.
QDateTime recordUtc(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2025, 3, 1), QTime(h, m, s, ms), QTimeZone::utc());
}

CallRecord sample()
{
    // phoneNote is left unset here, and the round-trip test relies on that to see an absent field
    // left out of the JSON.
    CallRecord r;
    r.id = QStringLiteral("c_0123456789");
    r.agent = QStringLiteral("claude");
    r.session = QStringLiteral("s1");
    r.kind = CallKind::touchID;
    r.title = QStringLiteral("Approve the login");
    r.details = QStringLiteral("Safari, front window");
    r.urgent = true;
    r.created = recordUtc(9, 30, 0);
    r.expires = recordUtc(10, 0, 0);
    r.claimed = recordUtc(9, 30, 5);
    return r;
}

// Replaces (or with an undefined value removes) one key of the sample's JSON.
QByteArray sampleWith(const QString& key, const QJsonValue& value)
{
    QJsonObject o = QJsonDocument::fromJson(sample().toJson()).object();
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
    return QJsonDocument(o).toJson();
}

} // namespace

TEST(CallRecord, WordsAndOrderAreTheExchangedOnes)
{
    QStringList kinds, outcomes, surfaces;
    for (auto k : allCallKinds)
        kinds << word(k);
    for (auto o : allCallOutcomes)
        outcomes << word(o);
    for (auto s : allCallSurfaces)
        surfaces << word(s);
    // Joining the lists checks the order as well as the spelling, so moving an enum value within
    // its list fails here just as renaming its word does.
    EXPECT_EQ(kinds.join(','), "captcha,touch_id,password,id_check,security_key,phone_approval,other");
    EXPECT_EQ(outcomes.join(','), "done,detected,cant,timeout,cancelled");
    EXPECT_EQ(surfaces.join(','), "mac,phone,agent");
    EXPECT_EQ(callKindFromWord(u"touch_id"), CallKind::touchID);
    EXPECT_FALSE(callKindFromWord(u"Touch_ID"));
    EXPECT_FALSE(callSurfaceFromWord(u"Mac"));
    EXPECT_FALSE(callOutcomeFromWord(u""));
}

TEST(CallRecord, RoundTripsWithWholeSecondsAndLeavesAbsentFieldsOut)
{
    const CallRecord r = sample();
    const QByteArray json = r.toJson();
    EXPECT_EQ(CallRecord::fromJson(json), r);
    // The space after the colon is part of the check: it holds for Qt's indented JSON and would
    // fail for the compact form.
    EXPECT_TRUE(json.contains("\"created\": \"2025-03-01T09:30:00Z\"")) << json.constData();
    EXPECT_FALSE(json.contains("null"));
    EXPECT_FALSE(json.contains("phoneNote"));
    // Sorted keys: "agent" before "v".
    EXPECT_LT(json.indexOf("\"agent\""), json.indexOf("\"v\""));

    // The fraction is cut, not rounded: 09:30:05.700 comes back as 09:30:05, so the record read
    // back differs from the one written.
    CallRecord fractional = r;
    fractional.claimed = recordUtc(9, 30, 5, 700);
    const auto back = CallRecord::fromJson(fractional.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->claimed, recordUtc(9, 30, 5));
    EXPECT_NE(*back, fractional);

    const CallAnswer a{CallOutcome::cant, CallSurface::phone, recordUtc(9, 31, 0)};
    EXPECT_EQ(CallAnswer::fromJson(a.toJson()), a);
}

TEST(CallRecord, StrictReading)
{
    struct Case {
        const char* what;
        QString key;
        // Undefined makes sampleWith() remove the key, while Null keeps the key with a null in it.
        // The table needs both: a missing "v" is unreadable, a null session is readable.
        QJsonValue value;
        bool readable;
    };
    // Dates have one accepted form, whole seconds ending in Z: 23:59:59Z reads, but hour 24,
    // second 60, a fraction, an offset or a space in place of the Z makes the whole record
    // unreadable, even in an optional field such as "claimed". "v" must be a whole number, yet 7
    // is accepted, so the number itself does not decide readability.
    const Case cases[] = {
        {"kind in other case", "kind", "Touch_ID", false},
        {"unknown kind", "kind", "fingerprint", false},
        {"no urgent", "urgent", QJsonValue::Undefined, false},
        {"no v", "v", QJsonValue::Undefined, false},
        {"urgent as text", "urgent", "true", false},
        {"fractional v", "v", 1.5, false},
        {"v of another version", "v", 7, true},
        {"date with fraction", "created", "2025-03-01T09:30:00.5Z", false},
        {"date with offset", "created", "2025-03-01T09:30:00+01:00", false},
        {"impossible date", "expires", "2025-02-30T09:30:00Z", false},
        {"impossible second", "expires", "2025-03-01T09:30:60Z", false},
        {"impossible hour", "expires", "2025-03-01T24:00:00Z", false},
        {"last second of a day", "expires", "2025-03-01T23:59:59Z", true},
        {"date without Z", "created", "2025-03-01T09:30:00 ", false},
        {"session null", "session", QJsonValue::Null, true},
        {"session wrong type", "session", 5, false},
        {"optional date unreadable", "claimed", "soon", false},
        {"extra key", "future", "x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallRecord::fromJson(sampleWith(c.key, c.value)).has_value(), c.readable) << c.what;

    EXPECT_FALSE(CallRecord::fromJson("[]"));
    EXPECT_FALSE(CallRecord::fromJson("{not json"));
    // The first answer fails on the capital in "Mac" alone. The second has its keys in another
    // order, which must not matter.
    EXPECT_FALSE(CallAnswer::fromJson(R"({"outcome":"done","on":"Mac","at":"2025-03-01T09:30:00Z"})"));
    EXPECT_TRUE(CallAnswer::fromJson(R"({"at":"2025-03-01T09:30:00Z","on":"mac","outcome":"done"})"));
}

TEST(CallRecord, ExtraKeyIsDroppedAndSessionKeyFallsBackToAgent)
{
    const auto r = CallRecord::fromJson(sampleWith("future", "x"));
    ASSERT_TRUE(r);
    // An unknown key is tolerated on reading but not kept, so reading a record and writing it
    // again loses that key.
    EXPECT_FALSE(r->toJson().contains("future"));
    EXPECT_EQ(r->sessionKey(), "s1");

    // An absent session and an empty one must give the same fallback key.
    for (const auto& session : {std::optional<QString>(), std::optional<QString>(QString())}) {
        CallRecord c = sample();
        c.session = session;
        EXPECT_EQ(c.sessionKey(), "agent:claude");
    }
}

TEST(CallRecord, NewIdsUseTheAlphabet)
{
    // Ten digits and 22 lower-case letters, without i, l, o and u, make the 32 characters counted
    // at the end.
    const QString alphabet = QStringLiteral("0123456789abcdefghjkmnpqrstvwxyz");
    QSet<QChar> seen;
    // 2000 ids of ten random characters give 20,000 draws, so with an even choice among 32 the
    // chance that one is not seen is negligible.
    for (int i = 0; i < 2000; ++i) {
        const QString id = CallRecord::newID();
        ASSERT_EQ(id.size(), 12);
        ASSERT_TRUE(id.startsWith("c_"));
        for (QChar c : id.mid(2)) {
            ASSERT_TRUE(alphabet.contains(c)) << id.toStdString();
            seen.insert(c);
        }
    }
    EXPECT_EQ(seen.size(), 32); // every letter reachable
}
