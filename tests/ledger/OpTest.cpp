/*
 * Pins down the text forms that operations are written in and the equality of intents. An Op's
 * fields become compact JSON, and verbs, origins and meta keys turn into fixed words and back. The
 * last test fixes the digest that DocSync::hash gives for known text.
 */
#include "ledger/Op.h"
#include "ledger/Schema.h"
#include "util/DocSyncHash.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(Op, FieldsJSONIsCompactSortedAndEscapesSlashes)
{
    Op op;
    // Absent fields give no JSON at all, while an empty map gives "{}"; the two must stay
    // distinct.
    EXPECT_EQ(op.fieldsJSON(), std::nullopt);
    op.fields = FieldMap{};
    EXPECT_EQ(op.fieldsJSON(), QStringLiteral("{}"));
    op.fields = FieldMap{{"title", QStringLiteral("Café \"x\"")}, {"deadline", std::nullopt}};
    EXPECT_EQ(op.fieldsJSON(), QStringLiteral("{\"deadline\":null,\"title\":\"Café \\\"x\\\"\"}"));
    op.fields = FieldMap{{"attach", QStringLiteral("attachments/a/b.png")},
                         {"raw", QStringLiteral("l1\nl2\t\x01")}};
    EXPECT_EQ(op.fieldsJSON(),
              QStringLiteral("{\"attach\":\"attachments\\/a\\/b.png\",\"raw\":\"l1\\nl2\\t\\u0001\"}"));
}

TEST(Op, RawValuesRoundTripAndUnknownWordsFail)
{
    QStringList verbs, origins;
    for (auto v : allVerbs()) {
        verbs << toText(v);
        EXPECT_EQ(verbFromText(toText(v)), v);
    }
    for (auto o : allOrigins()) {
        origins << toText(o);
        EXPECT_EQ(originFromText(toText(o)), o);
    }
    // The joined string fixes both the spelling and the order of the list, so adding or reordering
    // a verb fails here.
    EXPECT_EQ(verbs.join(u','),
              QStringLiteral("add,edit,complete,uncomplete,accept,reject,remove,move"));
    EXPECT_EQ(origins.join(u','), QStringLiteral("app,import,reimport,sync"));
    // Matching is case-sensitive: "add" is a verb, "Add" is not.
    EXPECT_EQ(verbFromText("Add"), std::nullopt);
    EXPECT_EQ(originFromText("user"), std::nullopt);
    EXPECT_EQ(allMetaKeys().size(), 28u);
    EXPECT_EQ(toText(MetaKey::headerDenormalised), QStringLiteral("header_denormalised"));
    EXPECT_EQ(metaKeyFromText("fold_deanchor"), MetaKey::foldDeanchor);
}

TEST(Op, IntentEqualityCoversEveryPayload)
{
    const Target t{FileKey::todos, 3, QStringLiteral("- [ ] a")};
    Target noHead = t;
    noHead.headLine.reset();
    Target emptyHead = t;
    // This optional holds a null string, which must still differ from an optional that holds
    // nothing.
    emptyHead.headLine = QString();
    EXPECT_NE(noHead, emptyHead);
    EXPECT_EQ(Intent(intent::Remove{t}), Intent(intent::Remove{t}));
    // The payload is the same target, so only the kind of intent tells these apart.
    EXPECT_NE(Intent(intent::Remove{t}), Intent(intent::DoneRemove{t}));
    EXPECT_NE(Intent(intent::Move{t, 1}), Intent(intent::Move{t, 2}));
    EXPECT_EQ(expectedVerb(intent::DoneInsert{"## 2024-05-01", "- [x] a", 2}), Op::Verb::add);
    EXPECT_EQ(expectedVerb(intent::ReplaceFile{}), std::nullopt);
    EXPECT_EQ(expectedVerb(intent::DoneRemove{t}), Op::Verb::remove);
}

TEST(DocSyncHash, LowerHexSHA256OfUTF8)
{
    EXPECT_EQ(DocSync::hash(QString()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(DocSync::hash(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(DocSync::hash(QString::fromUtf8("caf\xC3\xA9")).size(), 64);
    // The same visible word hashes differently once é is split into e and a combining accent, so
    // hash must not normalise its input.
    EXPECT_NE(DocSync::hash(QString::fromUtf8("caf\xC3\xA9")),
              DocSync::hash(QString::fromLatin1("caf\xE9").normalized(QString::NormalizationForm_D)));
}
