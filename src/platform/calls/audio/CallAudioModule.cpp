/*
 * Exports an unmangled entry point returning a static table of two factories, typed as a plain
 * pointer, so the caller must cast it back to CallAudioFunctions.
 */
#include "platform/calls/CallAudio.h"
#include "platform/calls/PulseVolume.h"
#include "platform/calls/SoundEffectPlayer.h"

namespace {

std::shared_ptr<corvantis::ClipPlayer> clipPlayer()
{
    return std::make_shared<corvantis::platform::SoundEffectPlayer>();
}

std::shared_ptr<corvantis::VolumeControl> volume()
{
    return std::make_shared<corvantis::platform::PulseVolume>();
}

} // namespace

extern "C" Q_DECL_EXPORT const void* corvantis_callaudio_functions()
{
    static const corvantis::platform::CallAudioFunctions functions{&clipPlayer, &volume};
    return &functions;
}
