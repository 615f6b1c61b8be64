#pragma once

#include "vault/Idea.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace corvantis {

// ideas.md as read: a free preamble, then entries and damaged ("raw") chunks in file order.
// Chunks that came from a text remember the exact lines they were read from, so writing an
// unchanged document gives back the same bytes.
struct IdeasFile {
    struct Chunk {
        enum class Kind { entry, raw };
        Kind kind = Kind::entry;
        Idea idea;         // for entry
        QStringList lines; // for raw: verbatim, trailing blank lines removed

        // Where the chunk came from; empty for chunks built in code.
        struct Source {
            int index = -1;          // position among the chunks of the text it was read from
            QStringList lines;       // verbatim, up to the next chunk (trailing blank lines too)
            Idea idea;               // the content as read, to tell whether it changed since
            QStringList rawLines;
            bool last = false;       // it ran to the end of the text
        };
        std::optional<Source> source;

        static Chunk entry(Idea idea) { return {Kind::entry, std::move(idea), {}, std::nullopt}; }
        static Chunk raw(QStringList lines) { return {Kind::raw, {}, std::move(lines), std::nullopt}; }

        bool isEntry() const { return kind == Kind::entry; }
        bool unchangedSinceRead() const;

        friend bool operator==(const Chunk& a, const Chunk& b)
        {
            return a.kind == b.kind && (a.isEntry() ? a.idea == b.idea : a.lines == b.lines);
        }
    };

    QStringList preamble; // trailing blank lines removed
    QList<Chunk> chunks;

    // The preamble exactly as read (trailing blank lines included), when read from a text.
    struct PreambleSource {
        QStringList lines;
        QStringList asRead;
        bool wholeText = false; // the text had no chunk at all
        int chunkCount = 0;     // how many chunks the text held
    };
    std::optional<PreambleSource> preambleSource;

    QList<Idea> entries() const;
    QList<QStringList> rawChunks() const;

    // The same document holding `ideas` in that order and this file's raw chunks after them;
    // ideas that are unchanged since reading keep their original lines.
    IdeasFile withIdeas(const QList<Idea>& ideas) const;

    friend bool operator==(const IdeasFile& a, const IdeasFile& b)
    {
        return a.preamble == b.preamble && a.chunks == b.chunks;
    }
};

} // namespace corvantis
