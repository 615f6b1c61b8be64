#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

namespace corvantis {

class CueOutput;

// The two cues: commit (a task completed from its card) and scan (something arrived worth
// noticing). Rendered once per launch; silent where sound is off or no output device exists.
class Sound : public QObject {
    Q_OBJECT
public:
    enum class Cue { commit, scan };

    static Sound& shared();

    void playCommit() { play(Cue::commit); }
    void playScan() { play(Cue::scan); }

    // How many times a cue passed the sound setting and was handed to its player (tests).
    int handedOver(Cue cue) const;
    // The rendered cue as 32-bit float mono samples at 44.1 kHz; empty when it could not be made.
    const QByteArray& samples(Cue cue) const;

private:
    Sound();
    ~Sound() override;
    void play(Cue cue);

    struct Player {
        QByteArray samples;
        std::unique_ptr<CueOutput> sink;
        int handed = 0;
    };
    Player& player(Cue cue);
    const Player& player(Cue cue) const;

    Player m_commit;
    Player m_scan;
};

} // namespace corvantis
