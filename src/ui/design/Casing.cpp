/*
 * Turns a title into sentence case for display. The text is cut into graphemes, grouped into
 * alternating runs of word and non-word characters, changed in place and joined again, so spacing
 * and punctuation come through untouched. Text all in one case is lowered word by word, with
 * proper restoring known spellings; text of mixed case has only its first word changed.
 */
#include "ui/design/Casing.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <optional>
#include <vector>

namespace corvantis::Casing {

namespace {

// Keyed by the lower-cased spelling, so lookups must pass lowered words: "iphone" finds "iPhone".
const QHash<QString, QString>& keep()
{
    static const QHash<QString, QString> table = [] {
        const QStringList spellings{
            "Mac", "iPhone", "iPad", "iOS", "macOS", "iCloud", "Finder", "Corvantis", "Claude",
            "Codex", "Cursor", "Apple", "Google", "GitHub", "TestFlight", "AM", "PM", "ID", "JSON",
            "CSV", "URL", "API", "CLI", "MCP", "AI", "UI", "OK", "PDF", "P1", "P2", "P3", "I",
            "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Sept", "Oct", "Nov",
            "Dec", "January", "February", "March", "April", "June", "July", "August",
            "September", "October", "November", "December", "Mon", "Tue", "Wed", "Thu", "Fri",
            "Sat", "Sun", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
            "Sunday"};
        QHash<QString, QString> out;
        for (const QString& s : spellings)
            out.insert(s.toLower(), s);
        return out;
    }();
    return table;
}

// Entries that can double as ordinary words, such as may, march and sat, so proper wants support
// from a neighbour before it keeps their special spelling.
const QSet<QString>& ambiguous()
{
    static const QSet<QString> set{"am", "pm", "may", "mar", "march", "sat", "sun", "wed"};
    return set;
}
const QSet<QString>& weekdays()
{
    static const QSet<QString> set{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    return set;
}
const QSet<QString>& months()
{
    static const QSet<QString> set{"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    return set;
}

struct Token {
    QString text;
    bool isWord = false;
};

uint firstScalar(QStringView s)
{
    if (s.isEmpty())
        return 0;
    // A character beyond U+FFFF takes two QChars. Testing the first half alone would class such a
    // letter as a non-letter.
    if (s.size() > 1 && QChar::isHighSurrogate(s[0].unicode()) &&
        QChar::isLowSurrogate(s[1].unicode()))
        return QChar::surrogateToUcs4(s[0], s[1]);
    return s[0].unicode();
}

// Splits by what a reader sees as one character, so a letter with a combining accent stays whole
// when it is classed or capitalised.
std::vector<QString> graphemes(const QString& text)
{
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        if (end > start)
            out.push_back(text.mid(start, end - start));
        start = end;
        if (end >= text.size())
            break;
    }
    return out;
}

// Classes each grapheme by its first code point and merges equal neighbours: "I'LL GO" becomes I,
// ', LL, a space and GO.
std::vector<Token> words(const QString& text)
{
    std::vector<Token> tokens;
    for (const QString& g : graphemes(text)) {
        const bool word = QChar::isLetterOrNumber(char32_t(firstScalar(g)));
        if (tokens.empty() || tokens.back().isWord != word)
            tokens.push_back({g, word});
        else
            tokens.back().text += g;
    }
    return tokens;
}

bool allNumbers(const QString& s)
{
    for (const uint c : s.toUcs4()) {
        if (!QChar::isNumber(char32_t(c)))
            return false;
    }
    return !s.isEmpty();
}

// Expects w lower-cased. i is a position in wordIndices, not in tokens, so spaces and punctuation
// between words are skipped. In "due may 5" the 5 keeps "May"; in "you may go" neither neighbour
// helps, and the empty result leaves the choice to the caller.
std::optional<QString> proper(const QString& w, int i, const std::vector<int>& wordIndices,
                              const std::vector<Token>& tokens)
{
    const auto kept = keep().constFind(w);
    if (kept == keep().cend())
        return std::nullopt;
    if (!ambiguous().contains(w) || wordIndices.size() == 1)
        return *kept;
    for (const int j : {i - 1, i + 1}) {
        if (j < 0 || j >= int(wordIndices.size()))
            continue;
        const QString& n = tokens[std::size_t(wordIndices[std::size_t(j)])].text;
        // The word before may already have been respelled by sentence, so it is lowered again
        // before the set lookups.
        const QString nl = n.toLower();
        if (allNumbers(n) || (weekdays().contains(w) && weekdays().contains(nl)) ||
            (months().contains(w) && months().contains(nl)))
            return *kept;
    }
    return std::nullopt;
}

} // namespace

QString sentence(const QString& text)
{
    // Text that opens with a digit, quote or symbol is left alone: "3 TASKS" stays as typed.
    if (text.isEmpty() || !QChar::isLetter(char32_t(firstScalar(text))))
        return text;
    bool hasLower = false;
    bool hasUpper = false;
    for (const uint c : text.toUcs4()) {
        hasLower = hasLower || QChar::isLower(char32_t(c));
        hasUpper = hasUpper || QChar::isUpper(char32_t(c));
    }
    std::vector<Token> tokens = words(text);
    std::vector<int> wordIndices;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].isWord)
            wordIndices.push_back(int(k));
    }
    // "FIX IPHONE BUG" becomes "fix iPhone bug" here, and the step below then raises the first
    // word to "Fix".
    if (!(hasLower && hasUpper)) {
        for (std::size_t i = 0; i < wordIndices.size(); ++i) {
            Token& t = tokens[std::size_t(wordIndices[i])];
            const QString lowered = t.text.toLower();
            t.text = proper(lowered, int(i), wordIndices, tokens).value_or(lowered);
        }
    }
    if (!wordIndices.empty()) {
        Token& first = tokens[std::size_t(wordIndices.front())];
        // A known spelling beats the capital: "iphone setup" gives "iPhone setup", not "IPhone
        // setup".
        if (const auto kept = proper(first.text.toLower(), 0, wordIndices, tokens)) {
            first.text = *kept;
        } else {
            const std::vector<QString> parts = graphemes(first.text);
            if (!parts.empty())
                first.text = parts.front().toUpper() + first.text.mid(parts.front().size());
        }
    }
    QString out;
    for (const Token& t : tokens)
        out += t.text;
    return out;
}

} // namespace corvantis::Casing
