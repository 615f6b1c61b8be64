/*
 * Fetches the callaudio table and casts it unchecked, so the module must supply exactly this
 * struct.
 */
#include "platform/calls/CallAudio.h"

#include "util/LoadableModule.h"

namespace corvantis::platform {

const CallAudioFunctions* CallAudioFunctions::load()
{
    return static_cast<const CallAudioFunctions*>(LoadableModule::functions("callaudio"));
}

} // namespace corvantis::platform
