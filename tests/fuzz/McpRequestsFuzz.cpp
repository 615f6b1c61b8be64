// The bytes an agent sends the MCP server: however they arrive in pieces, they cut into the
// same request lines, never longer than the cap; and every line, whatever it holds, gets at
// most one reply, which is one line of a JSON-RPC object.
#include "support/FuzzInput.h"

#include "mcp/JsonRpc.h"
#include "mcp/RequestLines.h"
#include "mcp/ServerValues.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace corvantis;
using namespace corvantis::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Tools act on a vault of their own, never the user's.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/.state")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qunsetenv("CORVANTIS_VAULT");
    QDir().mkpath(home.path() + QStringLiteral("/scheduler"));
    mcp::initialiseValues(home.path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const qsizetype cap = 16 + in.pick(64);
    QList<int> cuts;
    for (int i = 0; i < 4; ++i)
        cuts.append(in.pick(32));
    const QByteArray bytes = in.rest();

    auto collect = [](QList<QByteArray>& into) {
        return [&into](QByteArrayView line) { into.append(line.toByteArray()); };
    };
    QList<QByteArray> whole;
    mcp::RequestLines oneRead(cap);
    oneRead.feed(bytes, collect(whole));
    oneRead.finish(collect(whole));

    QList<QByteArray> pieces;
    mcp::RequestLines manyReads(cap);
    qsizetype at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
        const qsizetype n = qMin<qsizetype>(cuts[i % cuts.size()] + 1, bytes.size() - at);
        manyReads.feed(QByteArrayView(bytes).sliced(at, n), collect(pieces));
        at += n;
    }
    manyReads.finish(collect(pieces));
    FUZZ_CHECK(pieces == whole);
    FUZZ_CHECK(manyReads.dropped() == oneRead.dropped());

    // Without a dropped line, the lines are the text cut at LF with a CR before it taken off.
    if (oneRead.dropped() == 0) {
        QList<QByteArray> expected = bytes.split('\n');
        if (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast();
        for (QByteArray& l : expected)
            if (l.endsWith('\r'))
                l.chop(1);
        FUZZ_CHECK(whole == expected);
    }
    for (const QByteArray& l : whole)
        FUZZ_CHECK(!l.contains('\n') && l.size() <= cap);

    // The same bytes as requests, with no cap to speak of.
    QList<QByteArray> requests;
    mcp::RequestLines server;
    server.feed(bytes, collect(requests));
    server.finish(collect(requests));
    for (const QByteArray& line : requests) {
        int replies = 0;
        mcp::JsonRpc rpc([&](const QByteArray& reply) {
            ++replies;
            QByteArray body = reply;
            if (body.endsWith('\n'))
                body.chop(1);
            FUZZ_CHECK_MSG(!body.contains('\n'), QString::fromUtf8(body));
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
            FUZZ_CHECK_MSG(error.error == QJsonParseError::NoError && doc.isObject(), QString::fromUtf8(body));
            FUZZ_CHECK(doc.object().value(QLatin1String("jsonrpc")) == QLatin1String("2.0"));
        });
        rpc.handleLine(line);
        FUZZ_CHECK(replies <= 1);
    }
    return 0;
}
