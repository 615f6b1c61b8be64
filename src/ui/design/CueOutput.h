#pragma once

#include <QByteArray>
#include <memory>

namespace corvantis {

// One sound output for a rendered cue (32-bit float mono at 44.1 kHz): the part of Sound that
// needs Qt Multimedia, in the module `cues` (LoadableModule) so the program starts without it.
class CueOutput {
public:
    virtual ~CueOutput() = default;
    // Plays `samples` from their start; a cue still playing on this output is cut off.
    virtual void start(const QByteArray& samples) = 0;
};

// The entry points of the module `cues`.
struct CueFunctions {
    // An output on the default device, or nullptr when there is none or it takes no float mono.
    std::unique_ptr<CueOutput> (*open)();

    // The module's table, or nullptr when it cannot be loaded.
    static const CueFunctions* load();
};

} // namespace corvantis
