/*
 * Renders two short cues as mono float samples at the rate fs: a burst of noisy clicks spread over
 * a span, and three rising tones with an echo. Each sound is shaped by envelope and summed into a
 * double buffer of fixed length, which finish then scales and narrows. What would fall past the
 * end of the buffer is dropped, so the length chosen up front decides how much tail is heard.
 */
#include "ui/design/CueSynth.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvantis::CueSynth {

namespace {

struct Biquad {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // The last two inputs and outputs are kept between calls, so one filter serves one signal, fed
    // in order.
    double run(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Band-pass with constant 0 dB peak gain.
    static Biquad bandPass(double fs, double centre, double q)
    {
        const double w0 = 2 * std::numbers::pi * centre / fs;
        const double alpha = std::sin(w0) / (2 * q);
        const double a0 = 1 + alpha;
        return {alpha / a0, 0, -alpha / a0, -2 * std::cos(w0) / a0, (1 - alpha) / a0};
    }

    static Biquad lowPass(double fs, double cutoff)
    {
        const double w0 = 2 * std::numbers::pi * cutoff / fs;
        // Halving the sine amounts to a Q of 1; the gain is 1 at zero frequency.
        const double alpha = std::sin(w0) / 2;
        const double c = std::cos(w0);
        const double a0 = 1 + alpha;
        return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
    }
};

// An exponential rise from 0.0001 to `peak` in `rise` seconds, then a fall back to 0.0001 in
// `fall` seconds, then silence.
double envelope(double t, double peak, double rise, double fall)
{
    // The curve is exponential and cannot start from zero, hence the 0.0001 floor. With peak 0.14
    // and rise 0.001, t 0.0005 gives 0.0001 times the root of 1400, about 0.0037.
    const double ratio = peak / 0.0001;
    if (t < rise)
        return 0.0001 * std::pow(ratio, t / rise);
    const double after = t - rise;
    if (after < fall)
        return peak * std::pow(1 / ratio, after / fall);
    return 0;
}

void addTone(std::vector<double>& out, double fs, double freq, std::size_t start,
             std::size_t length, double peak, double rise, double fall)
{
    for (std::size_t j = 0; j < length; ++j) {
        const std::size_t at = start + j;
        if (at >= out.size())
            break;
        // Counted from the tone's own start, so the sine begins at zero wherever the tone is
        // placed.
        const double t = double(j) / fs;
        out[at] += std::sin(2 * std::numbers::pi * freq * t) * envelope(t, peak, rise, fall);
    }
}

std::vector<float> finish(const std::vector<double>& samples)
{
    std::vector<float> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(),
                   [](double s) { return float(s * 1.6); });
    return out;
}

} // namespace

std::vector<float> renderCommitBurst(double fs, int count, double span)
{
    const auto length = std::size_t(std::max(0.0, std::floor(fs * span)));
    std::vector<double> out(length, 0.0);
    if (count <= 0)
        return finish(out);
    // 19 ms covers the envelope's 1 ms rise and 18 ms fall; the 13 ms below covers 1 and 12.
    const auto noiseLength = std::size_t(std::floor(0.019 * fs));
    const auto clickLength = std::size_t(std::floor(0.013 * fs));
    auto* random = QRandomGenerator::global();
    for (int k = 0; k < count; ++k) {
        // With count 4, span 1 and fs 44100 the clicks start at samples 0, 11025, 22050 and 33075.
        const auto start = std::size_t(std::floor(k * (span / count) * fs));
        // Made anew for each click, so no ringing carries over from the one before.
        Biquad filter = Biquad::bandPass(fs, 5400, 1.8);
        for (std::size_t j = 0; j < noiseLength; ++j) {
            const double noise = random->generateDouble() * 2 - 1;
            const double filtered = filter.run(noise);
            const std::size_t at = start + j;
            if (at >= length)
                continue;
            out[at] += filtered * envelope(double(j) / fs, 0.14, 0.001, 0.018);
        }
        addTone(out, fs, 2600, start, clickLength, 0.018, 0.001, 0.012);
    }
    return finish(out);
}

std::vector<float> renderScan(double fs)
{
    // The last tone ends at 90 + 72 = 162 ms; the rest of the 552 ms is room for the echoes to die
    // away.
    const auto length = std::size_t(std::floor(0.552 * fs));
    std::vector<double> out(length, 0.0);
    const auto shortTone = std::size_t(std::floor(0.057 * fs));
    addTone(out, fs, 740, 0, shortTone, 0.05, 0.002, 0.055);
    addTone(out, fs, 1110, std::size_t(std::floor(0.045 * fs)), shortTone, 0.045, 0.002, 0.055);
    addTone(out, fs, 1665, std::size_t(std::floor(0.09 * fs)), std::size_t(std::floor(0.072 * fs)),
            0.04, 0.002, 0.07);
    applyShimmer(out, fs, Shimmer{});
    return finish(out);
}

void applyShimmer(std::vector<double>& signal, double fs, const Shimmer& shimmer)
{
    if (signal.empty())
        return;
    // At least one sample, so echo[j - delay] has already been written when it is read.
    const auto delay = std::size_t(std::max(1.0, std::floor(shimmer.delay * fs)));
    std::vector<double> echo(delay + signal.size(), 0.0);
    Biquad loop = Biquad::lowPass(fs, shimmer.cutoff);
    for (std::size_t j = 0; j < signal.size(); ++j) {
        const double in = j < delay ? 0.0 : echo[j - delay];
        const double y = loop.run(in);
        // Must come before the next line: it needs the dry signal[j], and in the other order the
        // wet share would be fed back too.
        echo[j] = signal[j] + shimmer.feedback * y;
        signal[j] += shimmer.wet * y;
    }
}

} // namespace corvantis::CueSynth
