#pragma once

#include "calls/CallVoice.h"

#include <memory>
#include <pulse/volume.h>

namespace corvantis::platform {

// Levels of a multi-channel volume as one number, keeping the balance between channels.
namespace PulseLevels {
// The loudest channel, from 0 to 1.
float level(const pa_cvolume& volume);
// Every channel scaled so the loudest is at `level`; a silent volume is set flat.
pa_cvolume scaled(const pa_cvolume& volume, float level);
} // namespace PulseLevels

// The default output's volume through the sound server's own protocol (PulseAudio, or
// PipeWire serving it). A connection of its own on a thread of its own keeps the default sink's
// volume and mute as the server reports them, so read() answers at once; set() sends and does
// not wait. Without a server, read() has nothing and set() does nothing.
class PulseVolume final : public VolumeControl {
public:
    PulseVolume();
    ~PulseVolume() override;
    PulseVolume(const PulseVolume&) = delete;
    PulseVolume& operator=(const PulseVolume&) = delete;

    std::optional<OutputVolume> read() override;
    void set(const OutputVolume& volume) override;

    struct State;

private:
    std::unique_ptr<State> m;
};

} // namespace corvantis::platform
