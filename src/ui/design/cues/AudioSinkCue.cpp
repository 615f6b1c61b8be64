/*
 * Plays a cue's samples on the default audio output through Qt Multimedia. A caller takes the
 * opener from the exported C function, opens an output once and then calls start for each cue;
 * opening gives null when there is no device or it does not support the cue format.
 */
#include "ui/design/CueOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace corvantis {

namespace {

QAudioFormat cueFormat()
{
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

class AudioSinkCue final : public CueOutput {
public:
    explicit AudioSinkCue(const QAudioDevice& device) : m_sink(device, cueFormat()) {}

    void start(const QByteArray& samples) override
    {
        // The sink stops reading before its buffer closes, and QBuffer takes new data only while
        // closed, so a new cue cuts off the last one.
        m_sink.stop();
        m_buffer.close();
        m_buffer.setData(samples);
        m_buffer.open(QIODevice::ReadOnly);
        m_sink.start(&m_buffer);
    }

private:
    // The buffer outlives the sink that reads it.
    QBuffer m_buffer;
    QAudioSink m_sink;
};

std::unique_ptr<CueOutput> openCue()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(cueFormat()))
        return nullptr;
    return std::make_unique<AudioSinkCue>(device);
}

} // namespace

} // namespace corvantis

extern "C" Q_DECL_EXPORT const void* corvantis_cues_functions()
{
    static const corvantis::CueFunctions functions{&corvantis::openCue};
    return &functions;
}
