#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Strict reading of the small JSON files the two programs exchange. A required key that is
// missing or of the wrong type spoils the whole object; an optional key may be missing or
// null, but a value of the wrong type still spoils it, so a damaged file is never read as
// some other, plausible value.
namespace corvantis::StrictJson {

std::optional<QJsonObject> object(const QByteArray& bytes);
std::optional<QJsonArray> array(const QByteArray& bytes);

QByteArray compact(const QJsonObject& o);
QByteArray compact(const QJsonArray& a);
// Indented; QJsonObject keeps its keys sorted, so the output is sorted too.
QByteArray pretty(const QJsonObject& o);

// Instants exchanged as "2025-03-01T09:30:00Z": UTC, whole seconds, nothing else accepted.
QString utcSecondsText(const QDateTime& t);
std::optional<QDateTime> parseUtcSeconds(const QString& text);

// Reads the fields of one object and remembers whether any of them failed.
class Reader {
public:
    explicit Reader(const QJsonObject& o) : m_o(o) {}

    QString text(const QString& key);
    std::optional<QString> optionalText(const QString& key);
    bool boolean(const QString& key);
    double number(const QString& key);
    qint64 integer(const QString& key);
    std::optional<qint64> optionalInteger(const QString& key);
    QDateTime utcSeconds(const QString& key);
    std::optional<QDateTime> optionalUtcSeconds(const QString& key);

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

private:
    // The value, or nullopt after marking the failure when `required` and it is missing;
    // a present null reads as missing.
    std::optional<QJsonValue> value(const QString& key, bool required);

    QJsonObject m_o;
    bool m_ok = true;
};

} // namespace corvantis::StrictJson
