#include "util/StrictJson.h"

#include "util/DateText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>
#include <cmath>

namespace corvantis::StrictJson {
namespace {

std::optional<QJsonDocument> document(const QByteArray& bytes)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

// Whole numbers only: 3.0 counts as 3, while 3.5 gives nullopt, as does a string holding digits.
std::optional<qint64> integral(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Beyond ±2^63 the conversion below is undefined; such a number is no integer we wrote.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) >= 9.2233720368547758e18)
        return std::nullopt;
    // Asked of the value itself, because a double holds every integer exactly only up to 2^53:
    // 9007199254740993 would come back from d as 9007199254740992.
    return v.toInteger(static_cast<qint64>(d));
}

} // namespace

// Bad JSON and a top-level array both give nullopt; "{}" gives an empty object.
std::optional<QJsonObject> object(const QByteArray& bytes)
{
    const auto doc = document(bytes);
    if (!doc || !doc->isObject())
        return std::nullopt;
    return doc->object();
}

std::optional<QJsonArray> array(const QByteArray& bytes)
{
    const auto doc = document(bytes);
    if (!doc || !doc->isArray())
        return std::nullopt;
    return doc->array();
}

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

QByteArray pretty(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QString utcSecondsText(const QDateTime& t)
{
    const QDateTime u = t.toUTC();
    return DateText::day(u.date()) + u'T' + DateText::clock(u.time()) + u':'
        + QString::number(u.time().second()).rightJustified(2, u'0') + u'Z';
}

std::optional<QDateTime> parseUtcSeconds(const QString& s)
{
    // yyyy-MM-ddTHH:mm:ssZ, exactly 20 characters.
    if (s.size() != 20 || s[10] != u'T' || s[16] != u':' || s[19] != u'Z')
        return std::nullopt;
    // The length test above keeps these cuts and the two digit reads in range. In
    // "2025-03-01T09:30:45Z" they are "2025-03-01", "09:30", '4' and '5'.
    const auto date = DateText::parseDay(QStringView(s).left(10));
    const auto clock = DateText::parseClock(QStringView(s).mid(11, 5));
    const QChar tens = s[17];
    const QChar ones = s[18];
    if (!date || !clock || tens < u'0' || tens > u'5' || ones < u'0' || ones > u'9')
        return std::nullopt;
    const int second = (tens.unicode() - u'0') * 10 + (ones.unicode() - u'0');
    // The clock text has no seconds of its own, so adding at most 59 cannot wrap past midnight:
    // 23:59 becomes 23:59:59 at the latest.
    return QDateTime(*date, clock->addSecs(second), QTimeZone::utc());
}

// Judges only whether the key is there; the type is left to the getter that called.
std::optional<QJsonValue> Reader::value(const QString& key, bool required)
{
    const auto it = m_o.constFind(key);
    if (it == m_o.constEnd() || it->isNull() || it->isUndefined()) {
        if (required)
            m_ok = false;
        return std::nullopt;
    }
    return *it;
}

QString Reader::text(const QString& key)
{
    const auto v = value(key, true);
    if (v && v->isString())
        return v->toString();
    m_ok = false;
    return {};
}

// An absent key and a value of the wrong type both give nullopt; only the second clears the flag.
std::optional<QString> Reader::optionalText(const QString& key)
{
    const auto v = value(key, false);
    if (!v)
        return std::nullopt;
    if (!v->isString()) {
        m_ok = false;
        return std::nullopt;
    }
    return v->toString();
}

bool Reader::boolean(const QString& key)
{
    const auto v = value(key, true);
    if (v && v->isBool())
        return v->toBool();
    m_ok = false;
    return false;
}

double Reader::number(const QString& key)
{
    const auto v = value(key, true);
    if (v && v->isDouble())
        return v->toDouble();
    m_ok = false;
    return 0;
}

qint64 Reader::integer(const QString& key)
{
    const auto v = value(key, true);
    if (v) {
        if (const auto i = integral(*v))
            return *i;
    }
    m_ok = false;
    return 0;
}

std::optional<qint64> Reader::optionalInteger(const QString& key)
{
    const auto v = value(key, false);
    if (!v)
        return std::nullopt;
    const auto i = integral(*v);
    if (!i)
        m_ok = false;
    return i;
}

QDateTime Reader::utcSeconds(const QString& key)
{
    const QString t = text(key);
    // This is the flag of the whole object, so after a failure in an earlier field the result is a
    // null QDateTime even when this field is good.
    if (!m_ok)
        return {};
    const auto d = parseUtcSeconds(t);
    if (!d) {
        m_ok = false;
        return {};
    }
    return *d;
}

// Goes by this field alone, unlike utcSeconds: an earlier failure does not keep a good instant
// from being returned.
std::optional<QDateTime> Reader::optionalUtcSeconds(const QString& key)
{
    const auto t = optionalText(key);
    if (!t)
        return std::nullopt;
    const auto d = parseUtcSeconds(*t);
    if (!d)
        m_ok = false;
    return d;
}

} // namespace corvantis::StrictJson
