#pragma once

#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace corvantis::test::BothBreaks {

// A vault's documents by file name, written with line feeds.
using Documents = QMap<QString, QByteArray>;

// One write of a table of writes, run on the vault as people keep it: once with line feeds and
// once with CR LF throughout. `clear` empties the vault, `put` writes a document, `act` does the
// write (the documents are in place), `get` reads a document back. Every document seeded (the
// vault's, with the case's own in their place) must then read as `after` has it, or as it was
// seeded where `after` doesn't name it, with the same breaks; the random id a new idea draws is
// read as "ID".
inline void check(const char* name, const Documents& vault, const Documents& seeded, const Documents& after,
                  const std::function<void()>& clear,
                  const std::function<void(const QString&, const QByteArray&)>& put, const std::function<void()>& act,
                  const std::function<QByteArray(const QString&)>& get)
{
    static const QRegularExpression drawnId(QStringLiteral("id: [0-9a-f]{8}(?= created: 2026-03-10T)"));
    Documents documents = vault;
    for (auto it = seeded.begin(); it != seeded.end(); ++it)
        documents.insert(it.key(), it.value());
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(std::string(name) + (crlf ? ", CR LF" : ", LF"));
        const auto breaks = [crlf](QByteArray text) { return crlf ? text.replace("\n", "\r\n") : text; };
        clear();
        for (auto it = documents.begin(); it != documents.end(); ++it)
            put(it.key(), breaks(it.value()));
        act();
        for (auto it = documents.begin(); it != documents.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QString written = QString::fromUtf8(get(it.key())).replace(drawnId, QStringLiteral("id: ID"));
            EXPECT_EQ(written.toStdString(), breaks(after.value(it.key(), it.value())).toStdString());
        }
    }
}

} // namespace corvantis::test::BothBreaks
