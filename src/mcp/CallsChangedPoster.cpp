#include "mcp/CallsChangedPoster.h"

#include "mcp/CallText.h"
#include "agentrecords/CallBox.h"

#include <QFileInfo>
#include <QLibrary>

namespace corvantis::mcp {
namespace {

using PostFunction = bool (*)();

PostFunction loadedPoster()
{
    static const PostFunction post = []() -> PostFunction {
        // Next to the running executable, never from a search path an environment could steer.
        QLibrary module(QFileInfo(CallText::runningBinaryPath()).absolutePath() + u'/'
                        + QStringLiteral(CORVANTIS_MCP_BUS_MODULE));
        return reinterpret_cast<PostFunction>(module.resolve("corvantis_post_calls_changed"));
    }();
    return post;
}

} // namespace

void installCallsChangedPoster()
{
    CallBox::setChangePoster([] {
        if (const PostFunction post = loadedPoster())
            post();
    });
}

} // namespace corvantis::mcp
