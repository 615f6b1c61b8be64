#pragma once

#include "calls/CallSeams.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

// The output's level as the person set it.
struct OutputVolume {
    float volume = 0; // 0 to 1, the loudest channel
    bool muted = false;

    friend bool operator==(const OutputVolume&, const OutputVolume&) = default;
};

// The default output's volume. Reading must answer at once from what the implementation
// already knows; setting keeps the balance between the channels.
class VolumeControl {
public:
    virtual ~VolumeControl() = default;
    virtual std::optional<OutputVolume> read() = 0;
    virtual void set(const OutputVolume& volume) = 0;
};

// Plays one sound at a time. `finished` runs once the sound ended or failed while playing,
// never after stop() and never from within play().
class ClipPlayer {
public:
    virtual ~ClipPlayer() = default;
    // False when the sound cannot be opened or will not start.
    virtual bool play(const QUrl& clip, std::function<void()> finished) = 0;
    virtual void stop() = 0;
};

// The voice of ringing calls: the spoken clip of a call's kind when it starts ringing, the
// chime and the reminder line while it rings. Cues queue and play one after another. A
// spoken clip on a muted or very quiet output raises the volume once, and the volume goes back
// afterwards unless the person changed it meanwhile.
class CallVoice final : public CallSounding {
public:
    static constexpr float raiseBelow = 0.3f;
    static constexpr float raisedLevel = 0.45f;
    static constexpr float touchedTolerance = 0.02f;

    // `clip` finds a sound by name ("call-captcha", "call-reminder", "call-chime").
    CallVoice(std::shared_ptr<ClipPlayer> player, std::shared_ptr<VolumeControl> volume,
              std::function<std::optional<QUrl>(const QString&)> clip = &CallVoice::bundledClip);
    ~CallVoice() override;

    void play(const CallCue& cue) override;
    void stop() override;

    bool isPlaying() const { return m_playing; }

    // The clips built into the app: the spoken lines and the chime.
    static std::optional<QUrl> bundledClip(const QString& name);
    static QString chimeName() { return QStringLiteral("call-chime"); }

private:
    struct Item {
        QUrl url;
        bool spoken = false;
    };
    void enqueue(const std::optional<QUrl>& url, bool spoken);
    void next();
    void restore();

    std::shared_ptr<ClipPlayer> m_player;
    std::shared_ptr<VolumeControl> m_volume;
    std::function<std::optional<QUrl>(const QString&)> m_clip;
    QList<Item> m_queue;
    bool m_playing = false;
    quint64 m_generation = 0;
    std::optional<OutputVolume> m_raisedFrom;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace corvantis
