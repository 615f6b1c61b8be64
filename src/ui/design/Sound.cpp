#include "ui/design/Sound.h"

#include "ui/design/CueOutput.h"
#include "ui/design/CueSynth.h"
#include "ui/kit/Defaults.h"
#include "util/LoadableModule.h"
#include "util/SoundServer.h"

namespace corvantis {

namespace {

QByteArray bytes(const std::vector<float>& samples)
{
    return QByteArray(reinterpret_cast<const char*>(samples.data()),
                      qsizetype(samples.size() * sizeof(float)));
}

} // namespace

const CueFunctions* CueFunctions::load()
{
    return static_cast<const CueFunctions*>(LoadableModule::functions("cues"));
}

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
        // Asked for a device with no server answering, Qt's audio says so in the terminal the
        // app was started from; with nobody to hear a cue it is skipped quietly instead.
        if (!SoundServer::reachable())
            return; // looked for again at the next play
        // Qt Multimedia is loaded with the first cue that can be heard, not with the program.
        const CueFunctions* cues = CueFunctions::load();
        if (!cues)
            return;
        p.sink = cues->open();
        if (!p.sink)
            return; // no device: this play is skipped, the next one looks again
    }
    // A cue repeated on its own player restarts it; the two players may overlap.
    p.sink->start(p.samples);
}

} // namespace corvantis
