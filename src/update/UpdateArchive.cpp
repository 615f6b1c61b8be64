#include "update/UpdateArchive.h"

#include "update/UnpackFunctions.h"
#include "util/LoadableModule.h"

namespace corvantis {

const UnpackFunctions* UnpackFunctions::load()
{
    return static_cast<const UnpackFunctions*>(LoadableModule::functions("unpack"));
}

namespace UpdateArchive {

Result extract(const QString& archivePath, const QString& destination)
{
    // libarchive lives in a module of its own; without it nothing can be read.
    if (const UnpackFunctions* unpack = UnpackFunctions::load())
        return unpack->extract(archivePath, destination);
    return Result{Result::Kind::unreadable, QStringLiteral("the unpacking module corvantis-unpack.so is missing")};
}

} // namespace UpdateArchive

} // namespace corvantis
