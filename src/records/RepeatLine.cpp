#include "records/RepeatLine.h"

#include "util/DateText.h"
#include "util/LocalTime.h"
#include "records/Reminder.h"
#include "records/TaskTimer.h"
#include "util/Text.h"

#include <algorithm>
#include <iterator>

namespace corvantis::RepeatLine {
namespace {

// The lower-cased "key:" a piece must begin with. Keys are short ASCII words: those are kept
// on the stack, since every read of a done.md or todos.md looks up several keys per line.
class KeyPrefix {
public:
    explicit KeyPrefix(QStringView key)
    {
        bool ascii = key.size() < qsizetype(std::size(m_buf));
        for (qsizetype i = 0; ascii && i < key.size(); ++i)
            ascii = key[i].unicode() < 0x80;
        if (!ascii) {
            m_text = Text::lower(key) + u':';
            return;
        }
        for (QChar c : key) {
            const char16_t u = c.unicode();
            m_buf[m_size++] = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
        }
        m_buf[m_size++] = u':';
    }
    QStringView view() const { return m_text.isNull() ? QStringView(m_buf, m_size) : QStringView(m_text); }
    qsizetype size() const { return view().size(); }

private:
    char16_t m_buf[24];
    qsizetype m_size = 0;
    QString m_text;
};

bool hasPrefix(QStringView piece, const KeyPrefix& key)
{
    const QStringView prefix = key.view();
    const qsizetype n = prefix.size();
    if (piece.size() < n)
        return false;
    const QStringView head = piece.left(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = head[i].unicode();
        if (u >= 0x80) // full case mapping, which may change the length
            return Text::lower(head) == prefix;
        if (((u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u) != prefix[i].unicode())
            return false;
    }
    return true;
}

// Every piece between "|", trimmed, empty ones kept.
QList<QStringView> trimmedPieces(QStringView line)
{
    QList<QStringView> pieces;
    for (QStringView p : line.split(u'|'))
        pieces.append(Text::trimmedView(p));
    return pieces;
}

QString join(const QList<QStringView>& pieces)
{
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(" | ");
        out += pieces[i];
    }
    return out;
}

} // namespace

std::optional<QStringView> valueView(QStringView key, QStringView line)
{
    const KeyPrefix prefix(key);
    for (QStringView p : line.tokenize(u'|', Qt::SkipEmptyParts)) {
        const QStringView piece = Text::trimmedView(p);
        if (hasPrefix(piece, prefix))
            return Text::trimmedView(piece.mid(prefix.size()));
    }
    return std::nullopt;
}

std::optional<QString> value(QStringView key, QStringView line)
{
    if (const auto v = valueView(key, line))
        return v->toString();
    return std::nullopt;
}

namespace {

// Whether the characters before the colon at `colon` could lower-case to `key`. Lower-casing
// maps a character to at least one, so a head that lower-cases to "key:" has its colon right
// after as many characters as the key; of those only ASCII letters of the key's own, or
// characters beyond ASCII (taken to match), can lower-case to its letters.
bool mayEndIn(const char16_t* text, qsizetype colon, QStringView key)
{
    const qsizetype n = key.size();
    if (colon < n)
        return false;
    const char16_t* keyText = key.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[colon - n + i];
        if (!(c >= 0x80 || c == keyText[i] || ((c >= u'A' && c <= u'Z') && char16_t(c + 32) == keyText[i])))
            return false;
    }
    return true;
}

} // namespace

bool mayHold(QStringView line, QStringView key)
{
    const char16_t* text = line.utf16();
    for (qsizetype colon = key.size(); colon < line.size(); ++colon) {
        if (text[colon] == u':' && mayEndIn(text, colon, key))
            return true;
    }
    return false;
}

bool mayHoldEither(QStringView line, QStringView one, QStringView other)
{
    const char16_t* text = line.utf16();
    for (qsizetype colon = std::min(one.size(), other.size()); colon < line.size(); ++colon) {
        if (text[colon] == u':' && (mayEndIn(text, colon, one) || mayEndIn(text, colon, other)))
            return true;
    }
    return false;
}

QString setInPlace(QStringView line, QStringView key, QStringView value)
{
    const KeyPrefix prefix(key);
    // Outside text must stay one token on one line.
    const QString token = Text::tokenValue(key) + QStringLiteral(": ") + Text::tokenValue(value);
    QList<QStringView> pieces = trimmedPieces(line);
    bool replaced = false;
    for (auto& piece : pieces) {
        if (hasPrefix(piece, prefix)) {
            piece = token;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        pieces.append(token);
    return join(pieces);
}

QString dropping(QStringView key, QStringView line)
{
    const KeyPrefix prefix(key);
    QList<QStringView> kept;
    for (QStringView piece : trimmedPieces(line))
        if (!hasPrefix(piece, prefix))
            kept.append(piece);
    return join(kept);
}

std::optional<RepeatRule> rule(QStringView line)
{
    // Asked of every ticked-off line of a large list at every read: most hold no rule, and a
    // scan of their colons says so before any piece is read.
    if (!mayHold(line, u"repeat"))
        return std::nullopt;
    const auto v = value(u"repeat", line);
    if (!v)
        return std::nullopt;
    return RepeatRule::fromToken(*v);
}

QString arm(QStringView line, const QDateTime& completedOn)
{
    const auto r = rule(line);
    if (!r)
        return line.toString();
    const QDateTime next = r->nextDate(completedOn);
    QString out = setInPlace(line, u"defer", formatDay(next));
    if (const auto v = value(Reminder::key, line)) {
        if (const auto old = TaskTimer::parseStamp(*v))
            out = setInPlace(out, Reminder::key, Reminder::stamp(Reminder::moved(*old, next)));
    }
    if (const auto v = value(u"deadline", line)) {
        if (const auto old = parseDay(*v))
            out = setInPlace(out, u"deadline", formatDay(r->nextDate(LocalTime::startOfDay(*old))));
    }
    return out;
}

QString disarm(QStringView line)
{
    const auto r = rule(line);
    if (!r)
        return line.toString();
    QString out = dropping(u"defer", line);
    if (const auto v = value(Reminder::key, line)) {
        if (const auto old = TaskTimer::parseStamp(*v)) {
            const QDateTime back = Reminder::moved(*old, r->previousDate(*old));
            out = setInPlace(out, Reminder::key, Reminder::stamp(back));
        }
    }
    if (const auto v = value(u"deadline", line)) {
        if (const auto old = parseDay(*v))
            out = setInPlace(out, u"deadline",
                             formatDay(r->previousDate(LocalTime::startOfDay(*old))));
    }
    return out;
}

QString formatDay(QDate day)
{
    return DateText::day(day);
}

QString formatDay(const QDateTime& t)
{
    return DateText::day(t.toLocalTime().date());
}

std::optional<QDate> parseDay(QStringView text)
{
    return DateText::parseDay(text);
}

} // namespace corvantis::RepeatLine
