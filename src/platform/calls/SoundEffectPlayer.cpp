/*
 * Plays one clip at a time through a QSoundEffect and reports its end through a callback. A clip's
 * signal handlers capture the generation number that play() gave it; a later play() or stop()
 * raises the number, so late signals of an old clip are ignored. A loaded clip starts playing, and
 * its end or a loading error queues end(), which releases the effect and calls back.
 */
#include "platform/calls/SoundEffectPlayer.h"

#include "util/SoundServer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

namespace corvantis::platform {

SoundEffectPlayer::SoundEffectPlayer(QObject* parent)
    : QObject(parent)
{
}

SoundEffectPlayer::~SoundEffectPlayer()
{
    stop();
}

bool SoundEffectPlayer::play(const QUrl& clip, std::function<void()> finished)
{
    // The previous clip's callback is dropped here without being called.
    stop();
    // Without an output there is nothing to start; the voice moves on at once. Asked with no
    // sound server answering, Qt's audio would say so in the terminal: the server is looked
    // for first.
    if (!SoundServer::reachable() || QMediaDevices::audioOutputs().isEmpty())
        return false;
    const quint64 generation = ++m_generation;
    m_finished = std::move(finished);
    auto* effect = new QSoundEffect(this);
    m_effect = effect;
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect, generation] {
        if (generation != m_generation)
            return;
        if (effect->status() == QSoundEffect::Ready && !effect->isPlaying())
            effect->play();
        else if (effect->status() == QSoundEffect::Error)
            QMetaObject::invokeMethod(this, [this, generation] { end(generation); }, Qt::QueuedConnection);
    });
    connect(effect, &QSoundEffect::playingChanged, this, [this, effect, generation] {
        if (generation == m_generation && !effect->isPlaying() && effect->status() == QSoundEffect::Ready)
            QMetaObject::invokeMethod(this, [this, generation] { end(generation); }, Qt::QueuedConnection);
    });
    effect->setSource(clip);
    if (effect->status() == QSoundEffect::Ready)
        effect->play();
    return true;
}

void SoundEffectPlayer::end(quint64 generation)
{
    if (generation != m_generation)
        return;
    if (m_effect)
        m_effect->deleteLater();
    m_effect = nullptr;
    // The member is emptied before the call, so a callback that starts another clip does not lose
    // the new one's callback.
    if (auto f = std::exchange(m_finished, {}))
        f();
}

void SoundEffectPlayer::stop()
{
    ++m_generation;
    m_finished = {};
    if (m_effect) {
        m_effect->stop();
        m_effect->deleteLater();
    }
    m_effect = nullptr;
}

} // namespace corvantis::platform
