#include "calls/CallVoice.h"

#include "agentrecords/CallRules.h"

#include <QFile>
#include <cmath>
#include <utility>

// The voice clips are built into the library; a static library's resources need this nudge.
static void initCallVoiceResources()
{
    Q_INIT_RESOURCE(call_voice);
}

namespace corvantis {

CallVoice::CallVoice(std::shared_ptr<ClipPlayer> player, std::shared_ptr<VolumeControl> volume,
                     std::function<std::optional<QUrl>(const QString&)> clip)
    : m_player(std::move(player))
    , m_volume(std::move(volume))
    , m_clip(std::move(clip))
{
}

CallVoice::~CallVoice()
{
    *m_alive = false;
    if (m_playing && m_player)
        m_player->stop();
    restore();
}

std::optional<QUrl> CallVoice::bundledClip(const QString& name)
{
    static const bool loaded = [] {
        initCallVoiceResources();
        return true;
    }();
    (void)loaded;
    const QString path = QStringLiteral(":/corvantis/calls/voice/") + name + QStringLiteral(".wav");
    if (!QFile::exists(path))
        return std::nullopt;
    return QUrl(QStringLiteral("qrc") + path);
}

void CallVoice::play(const CallCue& cue)
{
    if (cue.kind == CallCue::Kind::announce) {
        enqueue(m_clip(CallRules::clipName(cue.call)), true);
        return;
    }
    enqueue(m_clip(chimeName()), false);
    if (cue.spoken)
        enqueue(m_clip(CallRules::reminderClipName.toString()), true);
}

void CallVoice::enqueue(const std::optional<QUrl>& url, bool spoken)
{
    // A clip the app does not carry plays nothing; the rest of the cue still plays.
    if (!url)
        return;
    m_queue.append({*url, spoken});
    if (!m_playing)
        next();
}

void CallVoice::next()
{
    while (!m_queue.isEmpty()) {
        const Item item = m_queue.takeFirst();
        if (item.spoken && !m_raisedFrom && m_volume) {
            const auto level = m_volume->read();
            if (level && (level->muted || level->volume < raiseBelow)) {
                m_raisedFrom = level;
                m_volume->set({raisedLevel, false});
            }
        }
        const quint64 generation = ++m_generation;
        const std::weak_ptr<bool> alive = m_alive;
        m_playing = true;
        const bool started = m_player && m_player->play(item.url, [this, alive, generation] {
            // A report from a clip that was stopped or replaced changes nothing.
            const auto live = alive.lock();
            if (!live || !*live || generation != m_generation)
                return;
            next();
        });
        if (started)
            return;
    }
    m_playing = false;
    restore();
}

void CallVoice::stop()
{
    m_queue.clear();
    ++m_generation;
    if (m_playing && m_player)
        m_player->stop();
    m_playing = false;
    restore();
}

void CallVoice::restore()
{
    if (!m_raisedFrom || !m_volume)
        return;
    const OutputVolume before = *std::exchange(m_raisedFrom, std::nullopt);
    const auto now = m_volume->read();
    // Put back only what the voice itself left: a person who moved or muted the volume
    // meanwhile keeps their choice.
    if (now && !now->muted && std::fabs(now->volume - raisedLevel) < touchedTolerance)
        m_volume->set(before);
}

} // namespace corvantis
