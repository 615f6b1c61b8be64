#include "vault/TodoParser.h"

#include "util/DateText.h"
#include "records/DurationParser.h"
#include "records/RemovalRequest.h"
#include "records/Reminder.h"
#include "records/TaskTimer.h"
#include "util/Text.h"
#include "vault/DecimalNumber.h"

#include <QHash>
#include <algorithm>
#include <deque>
#include <iterator>
#include <limits>

namespace corvantis::TodoParser {
namespace {

enum class Accept { open, openAndDone, proposed };
enum class LineKind { other, open, done };

std::optional<int> readPriority(QStringView value)
{
    // A fifth of all lines carry a priority: a short ASCII value is read off the stack.
    char16_t buf[32];
    qsizetype kept = 0;
    bool ascii = value.size() <= qsizetype(std::size(buf));
    for (qsizetype i = 0; ascii && i < value.size(); ++i) {
        const char16_t u = value[i].unicode();
        ascii = u < 0x80;
        const char16_t l = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
        if (l != u'p')
            buf[kept++] = l;
    }
    QString wide;
    if (!ascii) {
        wide = Text::lower(value);
        wide.remove(u'p');
    }
    const QStringView s = ascii ? QStringView(buf, kept) : QStringView(wide);
    bool overflow = false;
    const auto n = DecimalNumber::parse(s, &overflow);
    if (!n) {
        // A number beyond 64 bits is still a number: clamp it like any other.
        if (overflow)
            return s.startsWith(u'-') ? 1 : 3;
        return std::nullopt;
    }
    return int(std::clamp<qint64>(*n, 1, 3));
}

QList<Attachment> readAttachments(QStringView value)
{
    QList<Attachment> out;
    for (QStringView piece : value.tokenize(u';', Qt::SkipEmptyParts)) {
        const QStringView p = Text::trimmedView(piece);
        if (!p.isEmpty())
            out.append(Attachment{p.toString()});
    }
    return out;
}

// The block names are ASCII: a short ASCII value is lower-cased in place, anything else
// through the full mapping, as before.
std::optional<BlockClass> readBlock(QStringView value)
{
    char16_t buf[8];
    if (value.size() <= 8 && std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (qsizetype i = 0; i < value.size(); ++i) {
            const char16_t u = value[i].unicode();
            buf[i] = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
        }
        return blockClassFromRaw(QStringView(buf, value.size()));
    }
    return blockClassFromRaw(Text::lower(value));
}

std::optional<QString> textOrNothing(QStringView value)
{
    if (value.isEmpty())
        return std::nullopt;
    return value.toString();
}

// Does the piece start with `key` followed by ":", compared lower-cased? Only the head of the
// piece is lower-cased: keys are ASCII and no lower-case mapping of a longer head could match.
// Compared by hand: this runs for every token of every line on every read.
bool hasKey(QStringView lowerHead, QStringView keyWithColon)
{
    const qsizetype n = keyWithColon.size();
    if (lowerHead.size() < n)
        return false;
    const QChar* a = lowerHead.data();
    const QChar* b = keyWithColon.data();
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The lower-cased first characters of a piece, enough to recognise any key. ASCII is
// lower-cased in place; anything else goes through the full Unicode mapping.
struct LowerHead {
    char16_t buf[10];
    qsizetype size = 0;
    QString fallback;
    QStringView view() const { return fallback.isNull() ? QStringView(buf, size) : QStringView(fallback); }
};

void lowerHead(QStringView piece, LowerHead& out)
{
    const QStringView head = piece.left(10);
    for (QChar c : head) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            out.fallback = Text::lower(head);
            return;
        }
        out.buf[out.size++] = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    }
}

// Project names repeat across thousands of lines: one shared text per name and read.
class Interner {
public:
    QString get(QStringView text)
    {
        const auto it = m_texts.constFind(text);
        if (it != m_texts.cend())
            return it.value();
        QString owned = text.toString();
        m_texts.insert(QStringView(owned), owned); // the view points into the stored copy's data
        return owned;
    }

private:
    QHash<QStringView, QString> m_texts;
};

// A key's view with its length known when compiling: a view made from a literal at run time
// measures it first, for every token of every line.
template<size_t N>
consteval QStringView K(const char16_t (&s)[N])
{
    return QStringView(s, qsizetype(N - 1));
}

void readToken(TodoItem& item, QStringView piece, Interner& names)
{
    LowerHead lowered;
    lowerHead(piece, lowered);
    const QStringView head = lowered.view();
    auto valueAfter = [&](QStringView keyWithColon) {
        return Text::trimmedView(piece.mid(keyWithColon.size()));
    };
    if (hasKey(head, K(u"priority:"))) {
        item.priority = readPriority(valueAfter(K(u"priority:")));
    } else if (hasKey(head, K(u"attach:"))) {
        item.setAttachments(readAttachments(valueAfter(K(u"attach:"))));
    } else if (hasKey(head, K(u"project:"))) {
        item.project = names.get(valueAfter(K(u"project:")));
    } else if (hasKey(head, K(u"effort:"))) {
        item.effortSpecified = true;
        item.effortMinutes = DurationParser::strictMinutes(valueAfter(K(u"effort:"))).value_or(15);
    } else if (hasKey(head, K(u"deadline:"))) {
        item.deadline = DateText::parseDay(valueAfter(K(u"deadline:")));
    } else if (hasKey(head, K(u"defer:"))) {
        item.deferUntil = DateText::parseDay(valueAfter(K(u"defer:")));
    } else if (hasKey(head, K(u"kept:"))) {
        item.setKeptOn(DateText::parseDay(valueAfter(K(u"kept:"))));
    } else if (hasKey(head, K(u"started:"))) {
        item.setStartedOn(DateText::parseDay(valueAfter(K(u"started:"))));
    } else if (hasKey(head, K(u"timer:"))) {
        item.setTimerStartedAt(DateText::parseStamp(valueAfter(K(u"timer:"))));
    } else if (hasKey(head, K(u"spent:"))) {
        item.setSpentMinutes(DurationParser::strictMinutes(valueAfter(K(u"spent:"))));
    } else if (hasKey(head, K(u"ran:"))) {
        item.setRanMinutes(DurationParser::strictMinutes(valueAfter(K(u"ran:"))));
    } else if (hasKey(head, K(u"carried:"))) {
        item.setCarried(DecimalNumber::parse(valueAfter(K(u"carried:"))).value_or(0));
    } else if (hasKey(head, K(u"by:"))) {
        item.setAddedBy(valueAfter(K(u"by:")).toString());
    } else if (hasKey(head, K(u"remove:"))) {
        item.setRemovalRequestedBy(textOrNothing(valueAfter(K(u"remove:"))));
    } else if (hasKey(head, K(u"block:"))) {
        item.block = readBlock(valueAfter(K(u"block:")));
    } else if (hasKey(head, K(u"repeat:"))) {
        // The rule reader gets the value untrimmed; it trims itself.
        item.setRepeatRule(RepeatRule::fromToken(piece.mid(7)));
    } else if (hasKey(head, K(u"owner:"))) {
        item.setOwner(textOrNothing(valueAfter(K(u"owner:"))));
    } else if (hasKey(head, K(u"done:"))) {
        item.setDoneAt(DateText::parseIsoMinute(valueAfter(K(u"done:"))));
    } else if (hasKey(head, K(u"finished:"))) {
        item.setFinishedBy(textOrNothing(valueAfter(K(u"finished:"))));
    } else if (hasKey(head, K(u"remind:"))) {
        item.setRemindAt(DateText::parseStamp(valueAfter(K(u"remind:"))));
    }
}

void readBody(TodoItem& item, QStringView body, qsizetype lineIndex, bool done, const QUuid& id, Interner& names)
{
    bool first = true;
    for (QStringView raw : body.tokenize(u'|', Qt::SkipEmptyParts)) {
        const QStringView piece = Text::trimmedView(raw);
        if (first) {
            item.title = piece.toString();
            first = false;
            continue;
        }
        readToken(item, piece, names);
    }
    item.isCompleted = done;
    item.lineIndex = lineIndex;
    item.id = id;
}

bool isNoteLine(QStringView line)
{
    if (line.isEmpty())
        return false;
    if (!line.startsWith(u"  ") && !line.startsWith(u'\t'))
        return false;
    return !isTaskLine(line);
}

// A tail compared by hand, as keys are: this runs for every colon of every line on every
// read, and the general comparison costs more than the few characters compared.
bool endsWithExactly(QStringView text, QStringView tail)
{
    return text.size() >= tail.size() && hasKey(text.last(tail.size()), tail);
}

// Does the lower-cased line contain "timer:", "spent:", "ran:", "remove:" or "remind:"
// anywhere? Checked around each colon so a plain line costs one scan: lower-casing maps one
// character to at most two, so six characters before a colon cover every key.
bool hasVolatileToken(QStringView line)
{
    static const QString names[] = {TaskTimer::timerKey, TaskTimer::spentKey, TaskTimer::ranKey,
                                    RemovalRequest::key, Reminder::key};
    for (qsizetype p = line.indexOf(u':'); p >= 0; p = line.indexOf(u':', p + 1)) {
        const qsizetype from = std::max<qsizetype>(0, p - 6);
        LowerHead window;
        lowerHead(line.mid(from, p - from), window);
        const QStringView w = window.view();
        for (const QString& name : names)
            if (endsWithExactly(w, name))
                return true;
    }
    return false;
}

// Feeds the UTF-8 bytes of a text to `f` without building the byte array.
template<typename F>
void forEachUtf8Byte(QStringView text, F&& f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone surrogate is written as the replacement character, as toUtf8 does
        }
        if (c < 0x80) {
            f(quint8(c));
        } else if (c < 0x800) {
            f(quint8(0xC0 | (c >> 6)));
            f(quint8(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            f(quint8(0xE0 | (c >> 12)));
            f(quint8(0x80 | ((c >> 6) & 0x3F)));
            f(quint8(0x80 | (c & 0x3F)));
        } else {
            f(quint8(0xF0 | (c >> 18)));
            f(quint8(0x80 | ((c >> 12) & 0x3F)));
            f(quint8(0x80 | ((c >> 6) & 0x3F)));
            f(quint8(0x80 | (c & 0x3F)));
        }
    }
}

// The two 64-bit byte hashes of an id text, fed piece by piece so the text is never built.
// Pieces meet at ASCII characters, so feeding them apart gives the bytes of the whole text.
struct IdHasher {
    quint64 a = 0xcbf29ce484222325ULL;
    quint64 b = 5381;

    void add(QStringView piece)
    {
        // ASCII is its own UTF-8: most lines are hashed without the encoder.
        const QChar* p = piece.data();
        const QChar* const end = p + piece.size();
        for (; p != end && p->unicode() < 0x80; ++p)
            addByte(quint8(p->unicode()));
        if (p != end)
            forEachUtf8Byte(QStringView(p, end), [this](quint8 byte) { addByte(byte); });
    }

    void addNumber(int n)
    {
        char digits[12];
        int k = 0;
        do {
            digits[k++] = char('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (k > 0)
            addByte(quint8(digits[--k]));
    }

    QUuid id() const
    {
        char raw[16];
        for (int i = 0; i < 8; ++i) {
            raw[i] = char(quint8(a >> (8 * i)));
            raw[8 + i] = char(quint8(b >> (8 * i)));
        }
        return QUuid::fromRfc4122(QByteArrayView(raw, 16));
    }

private:
    void addByte(quint8 byte)
    {
        a = a * 0x100000001b3ULL + byte;
        b = b * 33 + byte;
    }
};

// With `doneOut`, done tasks are built there instead of among the open ones, so a caller that
// wants the two apart never copies a task.
QList<TodoItem> read(const QStringList& lines, QStringView idSalt, Accept accept, QList<TodoItem>* doneOut = nullptr)
{
    QList<TodoItem> items;
    QHash<QStringView, int> seen;
    std::deque<QString> rebuiltKeys; // stable addresses: the map holds views into them
    Interner names;
    const auto kindOf = [accept](QStringView trimmed) {
        switch (accept) {
        case Accept::open:
            return hasKey(trimmed, openPrefix) ? LineKind::open : LineKind::other;
        case Accept::openAndDone:
            if (hasKey(trimmed, openPrefix))
                return LineKind::open;
            return hasKey(trimmed, donePrefix) ? LineKind::done : LineKind::other;
        case Accept::proposed:
            return hasKey(trimmed, proposedPrefix) ? LineKind::open : LineKind::other;
        }
        return LineKind::other;
    };
    // Counted first so each list is allocated once at its final size: growing a list of ten
    // thousand items moves them all and touches twice the memory.
    qsizetype openAt = 0;
    qsizetype doneAt = doneOut ? doneOut->size() : 0;
    {
        qsizetype openCount = 0;
        qsizetype doneCount = 0;
        for (const QString& line : lines) {
            const LineKind kind = kindOf(Text::trimmedView(line));
            openCount += kind == LineKind::open || (kind == LineKind::done && !doneOut);
            doneCount += kind == LineKind::done && doneOut;
        }
        seen.reserve(openCount + doneCount);
        // Reserved before resized: a resize alone rounds the allocation up to a power of two.
        items.reserve(openCount);
        items.resize(openCount);
        if (doneOut) {
            doneOut->reserve(doneAt + doneCount);
            doneOut->resize(doneAt + doneCount);
        }
    }
    const qsizetype n = lines.size();
    qsizetype i = 0;
    while (i < n) {
        const QStringView trimmed = Text::trimmedView(lines[i]);
        const LineKind kind = kindOf(trimmed);
        const bool done = kind == LineKind::done;
        if (kind == LineKind::other) {
            ++i;
            continue;
        }
        // Most keys are the trimmed line itself, a view into the caller's lines, which outlive
        // this call; only keys rebuilt without timing tokens need storage of their own.
        QStringView key = trimmed;
        if (hasVolatileToken(trimmed)) {
            rebuiltKeys.push_back(identityKey(trimmed));
            key = rebuiltKeys.back();
        }
        int& count = seen[key];
        const int ordinal = count++;
        IdHasher hasher;
        hasher.add(idSalt);
        hasher.add(u"|");
        hasher.add(key);
        hasher.add(u"##");
        hasher.addNumber(ordinal);

        // Built in place: a task is large, and ten thousand moves show.
        TodoItem& item = done && doneOut ? (*doneOut)[doneAt++] : items[openAt++];
        readBody(item, trimmed.mid(6), i, done, hasher.id(), names);
        item.isProposed = accept == Accept::proposed;
        qsizetype j = i + 1;
        while (j < n && isNoteLine(lines[j])) {
            item.notes.append(Text::trimmed(lines[j]));
            ++j;
        }
        i = j;
    }
    return items;
}

} // namespace

QList<TodoItem> parse(const QStringList& lines, QStringView idSalt)
{
    return read(lines, idSalt, Accept::open);
}

QList<TodoItem> parseAll(const QStringList& lines, QStringView idSalt)
{
    return read(lines, idSalt, Accept::openAndDone);
}

Split parseSplit(const QStringList& lines, QStringView idSalt)
{
    Split split;
    split.open = read(lines, idSalt, Accept::openAndDone, &split.done);
    return split;
}

QList<TodoItem> proposals(const QStringList& lines, QStringView idSalt)
{
    return read(lines, idSalt, Accept::proposed);
}

bool isTaskLine(QStringView line)
{
    const QStringView t = Text::trimmedView(line);
    return hasKey(t, openPrefix) || hasKey(t, donePrefix) || hasKey(t, proposedPrefix);
}

QString identityKey(QStringView line)
{
    static const QString keys[] = {
        TaskTimer::timerKey + u':',
        TaskTimer::spentKey + u':',
        TaskTimer::ranKey + u':',
        RemovalRequest::key + u':',
        Reminder::key + u':',
    };
    if (!hasVolatileToken(line))
        return line.toString();

    const QList<QStringView> pieces = line.split(u'|');
    if (pieces.size() < 2)
        return line.toString();
    QStringList kept;
    kept.append(Text::trimmed(pieces[0]));
    bool dropped = false;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QStringView p = Text::trimmedView(pieces[i]);
        const QString pl = Text::lower(p);
        bool drop = false;
        for (const QString& k : keys)
            drop = drop || pl.startsWith(k);
        if (drop)
            dropped = true;
        else
            kept.append(p.toString());
    }
    if (!dropped)
        return line.toString();
    // Plain lines are keyed by their trimmed text; a rebuilt key is trimmed alike, or a line
    // ending in an empty piece ("A | ") would change its id when a timer is added to it.
    return Text::trimmed(kept.join(QStringLiteral(" | ")));
}

QUuid stableId(QStringView idText)
{
    IdHasher h;
    h.add(idText);
    return h.id();
}

} // namespace corvantis::TodoParser
