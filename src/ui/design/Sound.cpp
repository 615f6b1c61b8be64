#include "ui/design/Sound.h"

#include "ui/design/CueSynth.h"
#include "ui/kit/Defaults.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFileInfo>
#include <QMediaDevices>
#include <QStandardPaths>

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

QByteArray bytes(const std::vector<float>& samples)
{
    return QByteArray(reinterpret_cast<const char*>(samples.data()),
                      qsizetype(samples.size() * sizeof(float)));
}

// Qt plays sound through a PulseAudio server (PipeWire's stands in for it). Asked for a device
// with none running, it says so on standard error, into the terminal the app was started from;
// with nobody to hear a cue, the cue is better not played at all.
bool soundServerMayAnswer()
{
    if (qEnvironmentVariableIsSet("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native")))
        return true;
    // A server started on demand has no socket until it is first asked for.
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
}

} // namespace

Sound& Sound::shared()
{
    static Sound* instance = new Sound();
    return *instance;
}

Sound::Sound()
{
    m_commit.samples = bytes(CueSynth::renderCommitBurst(44100, 4, 0.3));
    m_scan.samples = bytes(CueSynth::renderScan(44100));
}

Sound::~Sound() = default;

Sound::Player& Sound::player(Cue cue)
{
    return cue == Cue::commit ? m_commit : m_scan;
}

const Sound::Player& Sound::player(Cue cue) const
{
    return cue == Cue::commit ? m_commit : m_scan;
}

int Sound::handedOver(Cue cue) const
{
    return player(cue).handed;
}

const QByteArray& Sound::samples(Cue cue) const
{
    return player(cue).samples;
}

void Sound::play(Cue cue)
{
    // Read on every play, so switching sound off takes effect at once.
    if (!Defaults::shared().boolean(QString::fromLatin1(Defaults::Key::soundEnabled), true))
        return;
    Player& p = player(cue);
    if (p.samples.isEmpty())
        return;
    ++p.handed;
    if (!p.sink) {
        if (!soundServerMayAnswer())
            return; // looked for again at the next play
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(cueFormat()))
            return; // no device: this play is skipped, the next one looks again
        p.sink = std::make_unique<QAudioSink>(device, cueFormat(), this);
    }
    // A cue repeated on its own player restarts it; the two players may overlap.
    p.sink->stop();
    p.buffer.close();
    p.buffer.setData(p.samples);
    p.buffer.open(QIODevice::ReadOnly);
    p.sink->start(&p.buffer);
}

} // namespace corvantis
