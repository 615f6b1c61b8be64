#include "update/SemVer.h"

#include <QRegularExpression>

namespace corvantis {

namespace {

// The grammar of semver.org, spelt with ASCII classes: "\d" would also take digits of other
// scripts, which are not digits to a version.
const QRegularExpression& semverPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "\\A(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)"
        "(?:-((?:0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*)"
        "(?:\\.(?:0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*))*))?"
        "(?:\\+([0-9a-zA-Z-]+(?:\\.[0-9a-zA-Z-]+)*))?\\z"));
    return re;
}

constexpr qsizetype kMaxVersionLength = 128;

bool allDigits(QStringView s)
{
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !s.isEmpty();
}

// Numbers of any length without leading zeros: the longer is larger, equal lengths compare as
// text. No overflow, so 18446744073709551616 is still above 18446744073709551615.
std::weak_ordering compareNumbers(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? std::weak_ordering::less : std::weak_ordering::greater;
    const int c = a.compare(b);
    return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

std::weak_ordering compareIdentifiers(QStringView a, QStringView b)
{
    const bool an = allDigits(a);
    const bool bn = allDigits(b);
    if (an && bn)
        return compareNumbers(a, b);
    if (an != bn) // numeric identifiers sort before alphanumeric ones
        return an ? std::weak_ordering::less : std::weak_ordering::greater;
    const int c = a.compare(b, Qt::CaseSensitive); // ASCII order
    return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

} // namespace

std::optional<SemVer> SemVer::parse(QStringView text)
{
    if (text.isEmpty() || text.size() > kMaxVersionLength)
        return std::nullopt;
    const QRegularExpressionMatch m = semverPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    SemVer v;
    v.m_text = text.toString();
    v.m_major = m.captured(1);
    v.m_minor = m.captured(2);
    v.m_patch = m.captured(3);
    const QString pre = m.captured(4);
    if (!pre.isEmpty())
        v.m_preRelease = pre.split(u'.');
    return v;
}

std::weak_ordering SemVer::operator<=>(const SemVer& other) const
{
    for (auto [a, b] : {std::pair{&m_major, &other.m_major}, std::pair{&m_minor, &other.m_minor},
                        std::pair{&m_patch, &other.m_patch}}) {
        if (auto c = compareNumbers(*a, *b); c != 0)
            return c;
    }
    // A release outranks every pre-release of the same numbers: 2.0.0-rc.1 < 2.0.0.
    if (m_preRelease.isEmpty() || other.m_preRelease.isEmpty()) {
        if (m_preRelease.isEmpty() == other.m_preRelease.isEmpty())
            return std::weak_ordering::equivalent;
        return m_preRelease.isEmpty() ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    const qsizetype n = std::min(m_preRelease.size(), other.m_preRelease.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (auto c = compareIdentifiers(m_preRelease.at(i), other.m_preRelease.at(i)); c != 0)
            return c;
    }
    return compareNumbers(QString::number(m_preRelease.size()), QString::number(other.m_preRelease.size()));
}

namespace DottedVersion {

namespace {

// The leading run of ASCII digits of each dot-separated piece; a piece without one counts 0.
QList<QStringView> numbers(QStringView text)
{
    QList<QStringView> out;
    for (QStringView piece : text.split(u'.')) {
        qsizetype n = 0;
        while (n < piece.size() && piece.at(n) >= u'0' && piece.at(n) <= u'9')
            ++n;
        QStringView digits = piece.first(n);
        while (digits.size() > 1 && digits.front() == u'0')
            digits = digits.sliced(1);
        out.append(digits.isEmpty() ? QStringView(u"0") : digits);
    }
    return out;
}

} // namespace

int compare(QStringView a, QStringView b)
{
    const QList<QStringView> x = numbers(a);
    const QList<QStringView> y = numbers(b);
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const QStringView p = i < x.size() ? x.at(i) : QStringView(u"0");
        const QStringView q = i < y.size() ? y.at(i) : QStringView(u"0");
        if (auto c = compareNumbers(p, q); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace DottedVersion

} // namespace corvantis
