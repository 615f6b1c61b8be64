#pragma once

#include "calls/CallVoice.h"

#include <memory>

namespace corvantis::platform {

// The entry points of the module `callaudio` (LoadableModule): the clip player (Qt Multimedia)
// and the output volume (PulseAudio), loaded when the calls desk is made instead of before the
// first window.
struct CallAudioFunctions {
    std::shared_ptr<ClipPlayer> (*clipPlayer)();
    std::shared_ptr<VolumeControl> (*volume)();

    // The module's table, or nullptr when it cannot be loaded.
    static const CallAudioFunctions* load();
};

} // namespace corvantis::platform
