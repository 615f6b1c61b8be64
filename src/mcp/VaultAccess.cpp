#include "mcp/VaultAccess.h"

#include "mcp/ServerValues.h"
#include "util/DateText.h"
#include "util/Text.h"
#include "util/VaultLock.h"
#include "util/VaultWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <QStringDecoder>

namespace corvantis::mcp {
namespace {

std::optional<QString> decodeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QStringList> readLinesStrict(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QStringList();
    const auto text = decodeFile(path);
    if (!text)
        return std::nullopt;
    return Text::splitLines(*text);
}

std::optional<QString> readText(const QString& path)
{
    return decodeFile(path);
}

QStringList readLinesLenient(const QString& path)
{
    const auto text = decodeFile(path);
    return text ? Text::splitLines(*text) : QStringList();
}

void ensureDir()
{
    QDir().mkpath(values().schedulerDir);
}

std::optional<QString> writeLines(const QStringList& lines, const QString& path)
{
    return VaultWrite::lines(lines, path).message();
}

bool writeText(const QString& text, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

QJsonObject textContent(const QString& text)
{
    return QJsonObject{{QLatin1String("content"),
                        QJsonArray{QJsonObject{{QLatin1String("type"), QStringLiteral("text")},
                                               {QLatin1String("text"), text}}}}};
}

namespace Stamp {
QString day(const QDateTime& t) { return DateText::day(t.toLocalTime().date()); }
QString clock(const QDateTime& t) { return DateText::clock(t.toLocalTime().time()); }
QString dayTime(const QDateTime& t) { return DateText::isoMinute(t.toLocalTime()); }
} // namespace Stamp

VaultLockGuard::VaultLockGuard() : m_lock(std::make_unique<VaultLock>(values().schedulerDir)) {}
VaultLockGuard::~VaultLockGuard() = default;

} // namespace corvantis::mcp
