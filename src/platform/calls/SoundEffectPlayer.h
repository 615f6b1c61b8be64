#pragma once

#include "calls/CallVoice.h"

#include <QObject>
#include <QPointer>

class QSoundEffect;

namespace corvantis::platform {

// Plays the call clips (uncompressed WAV, built into the app) on the default audio output.
class SoundEffectPlayer final : public QObject, public ClipPlayer {
    Q_OBJECT
public:
    explicit SoundEffectPlayer(QObject* parent = nullptr);
    ~SoundEffectPlayer() override;

    bool play(const QUrl& clip, std::function<void()> finished) override;
    void stop() override;

private:
    void end(quint64 generation);

    QPointer<QSoundEffect> m_effect;
    std::function<void()> m_finished;
    quint64 m_generation = 0;
};

} // namespace corvantis::platform
