#pragma once

#include <vector>

namespace corvantis {

// The two sound cues, synthesised in code: mono float samples, no file shipped.
namespace CueSynth {

struct Shimmer {
    double delay = 0.065;   // seconds
    double feedback = 0.16;
    double wet = 0.1;
    double cutoff = 4200;   // hertz
};

// A run of `count` crisp ticks (band-passed noise and a 2.6 kHz click) over `span` seconds.
std::vector<float> renderCommitBurst(double sampleRate, int count, double span);
// A soft rising three-note chime with a faint echo, 0.552 s.
std::vector<float> renderScan(double sampleRate);
// A feedback echo with a low-passed loop, mixed lightly into the signal in place.
void applyShimmer(std::vector<double>& signal, double sampleRate, const Shimmer& shimmer);

} // namespace CueSynth

} // namespace corvantis
