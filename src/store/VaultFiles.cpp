#include "store/VaultFiles.h"

#include "util/Text.h"
#include "util/VaultWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace corvantis::VaultFiles {

Read read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {std::nullopt, QStringLiteral("the file is not UTF-8 text")};
    return {std::move(text), {}};
}

Status status(const QString& path)
{
    const QFileInfo info(path);
    if (QFileInfo::exists(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".icloud")))
        return Status::unusable;
    if (!info.exists())
        return Status::missing;
    return read(path).text ? Status::present : Status::unusable;
}

bool write(const QString& path, const QString& text, QString* error)
{
    // VaultWrite joins lines with "\n"; one line holding the whole text writes it unchanged.
    const VaultWrite::Result result = VaultWrite::lines(QStringList{text}, path);
    if (!result.ok() && error)
        *error = result.error;
    return result.ok();
}

} // namespace corvantis::VaultFiles
