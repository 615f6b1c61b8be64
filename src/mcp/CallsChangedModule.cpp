#include "platform/CallsChangedBus.h"

#include <QtGlobal>

// The one entry point of the bus module: sends the calls-changed signal on the session bus,
// false when there is none.
extern "C" Q_DECL_EXPORT bool corvantis_post_calls_changed()
{
    return corvantis::platform::postCallsChanged();
}
