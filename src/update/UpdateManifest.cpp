#include "update/UpdateManifest.h"

#include "util/StrictJson.h"

#include <QRegularExpression>

namespace corvantis {

namespace {

// Internet date and time with a zone designator and whole seconds: "2025-03-01T09:30:00Z" or
// "2025-03-01T10:30:00+01:00". Fractional seconds are not part of the feed's format.
std::optional<QDateTime> parsePublished(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral(
        "\\A[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(?:Z|[+-][0-9]{2}:[0-9]{2})\\z"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

} // namespace

std::optional<UpdateManifest> UpdateManifest::decode(const QByteArray& json)
{
    return read(json).manifest;
}

UpdateFeedReading UpdateManifest::read(const QByteArray& json)
{
    const std::optional<QJsonObject> object = StrictJson::object(json);
    if (!object)
        return {};
    StrictJson::Reader r(*object);
    const QString versionText = r.text(QStringLiteral("version"));
    const QString urlText = r.text(QStringLiteral("url"));
    const QString sha256 = r.text(QStringLiteral("sha256"));
    const std::optional<QString> notes = r.optionalText(QStringLiteral("notes"));
    const std::optional<QString> published = r.optionalText(QStringLiteral("published"));
    const std::optional<QString> minOS = r.optionalText(QStringLiteral("min_os"));
    const std::optional<QString> signature = r.optionalText(QStringLiteral("signature"));
    if (!r.ok())
        return {};

    // The version later names a folder on disk; anything but the strict grammar is refused
    // here, so "1.49.0/../../x" never gets that far.
    const std::optional<SemVer> version = SemVer::parse(versionText);
    if (!version)
        return {std::nullopt, true};
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return {};

    UpdateManifest m;
    m.version = *version;
    m.url = url;
    m.sha256 = sha256;
    m.notes = notes;
    m.minOS = minOS;
    m.signature = signature;
    if (published) {
        m.published = parsePublished(*published);
        if (!m.published)
            return {};
    }
    return {std::move(m), false};
}

} // namespace corvantis
