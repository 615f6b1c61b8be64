/*
 * Plays call cues through a fake clip player and a fake volume control, and checks the queue, the
 * raised volume and the clips built into the app. A cue is turned into one or more clips, which
 * start one at a time; the next waits until the test ends the current one with end(). The volume
 * is raised for spoken clips and put back when the queue runs dry or is stopped. Since the fakes
 * are shared with the voice, a test can change the output or refuse a clip halfway through.
 */
#include "calls/CallVoice.h"

#include "agentrecords/CallRules.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

class FakePlayer final : public ClipPlayer {
public:
    QStringList played;
    QStringList refuse; // clip names that will not start
    // Held until the test calls end(), so a clip lasts as long as the test wants.
    std::function<void()> finished;
    int stops = 0;

    bool play(const QUrl& clip, std::function<void()> done) override
    {
        // Cuts at the first dot: call-chime.wav is logged as call-chime.
        const QString name = clip.fileName().section(u'.', 0, 0);
        if (refuse.contains(name))
            return false;
        played << name;
        finished = std::move(done);
        return true;
    }
    void stop() override { ++stops; }
    // The clip now playing ends.
    void end()
    {
        // Emptied before the call, because the callback may start the next clip, which stores its
        // own callback here. Clearing it afterwards would wipe that one.
        auto f = std::exchange(finished, {});
        if (f)
            f();
    }
};

class FakeVolume final : public VolumeControl {
public:
    // Empty stands for an output whose volume cannot be read.
    std::optional<OutputVolume> level = OutputVolume{0.5f, false};
    QList<OutputVolume> sets;
    std::optional<OutputVolume> read() override { return level; }
    void set(const OutputVolume& v) override
    {
        // Logs the test's own changes too, so they appear in the expected lists between the raise
        // and the restore.
        sets << v;
        level = v;
    }
};

struct Voice {
    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
    std::shared_ptr<FakeVolume> volume = std::make_shared<FakeVolume>();
    QStringList missing;
    // Must stay the last member: it is built from the player and the volume, and its lookup reads
    // the missing list through this. That captured pointer also means a Voice has to stay where it
    // was made.
    CallVoice voice{player, volume, [this](const QString& name) -> std::optional<QUrl> {
                        if (missing.contains(name))
                            return std::nullopt;
                        return QUrl("qrc:/clips/" + name + ".wav");
                    }};
};

TEST(CallVoice, CuesQueueAndPlayOneAfterAnother)
{
    Voice v;
    v.voice.play(CallCue::announce(CallKind::touchID));
    v.voice.play(CallCue::rechime(true));
    v.voice.play(CallCue::rechime(false));
    EXPECT_EQ(v.player->played, QStringList{"call-touch_id"});
    // Four ends for three cues: the announcement is one clip, rechime(true) is the chime plus the
    // reminder, and rechime(false) is the chime alone.
    v.player->end();
    v.player->end();
    v.player->end();
    v.player->end();
    EXPECT_EQ(v.player->played, (QStringList{"call-touch_id", "call-chime", "call-reminder", "call-chime"}));
    EXPECT_FALSE(v.voice.isPlaying());

    // A clip the app does not carry, or one that will not start, is skipped; the rest plays.
    v.missing << "call-captcha";
    v.player->refuse << "call-chime";
    v.voice.play(CallCue::announce(CallKind::captcha));
    v.voice.play(CallCue::rechime(true));
    EXPECT_EQ(v.player->played.last(), "call-reminder");
}

TEST(CallVoice, AQuietOutputIsRaisedForTheVoiceAndPutBackAfter)
{
    struct Case {
        const char* name;
        OutputVolume before;
        std::optional<OutputVolume> touched; // what the person sets while it plays
        QList<OutputVolume> sets;
    };
    // A muted output, or one at 0.2, goes to 0.45 unmuted, while 0.5 is left alone. The old level
    // comes back only if the output is still about where the voice put it: 0.46 passes for
    // untouched and returns to 0.2, but 0.6 or a mute is the person's choice and stays.
    const Case cases[] = {
        {"loud enough", {0.5f, false}, std::nullopt, {}},
        {"muted", {0.8f, true}, std::nullopt, {{0.45f, false}, {0.8f, true}}},
        {"quiet", {0.2f, false}, std::nullopt, {{0.45f, false}, {0.2f, false}}},
        {"moved meanwhile", {0.2f, false}, OutputVolume{0.6f, false}, {{0.45f, false}, {0.6f, false}}},
        {"muted meanwhile", {0.2f, false}, OutputVolume{0.45f, true}, {{0.45f, false}, {0.45f, true}}},
        {"barely touched", {0.2f, false}, OutputVolume{0.46f, false}, {{0.45f, false}, {0.46f, false}, {0.2f, false}}},
    };
    for (const Case& c : cases) {
        Voice v;
        v.volume->level = c.before;
        v.voice.play(CallCue::announce(CallKind::password));
        v.voice.play(CallCue::announce(CallKind::other));
        if (c.touched)
            v.volume->set(*c.touched);
        v.player->end();
        v.player->end();
        EXPECT_EQ(v.volume->sets, c.sets) << c.name << ": two clips raise once and restore once";
    }

    Voice chime;
    chime.volume->level = OutputVolume{0.1f, false};
    chime.voice.play(CallCue::rechime(false));
    chime.player->end();
    EXPECT_TRUE(chime.volume->sets.isEmpty()) << "the chime alone never raises the volume";

    Voice unknown;
    unknown.volume->level = std::nullopt;
    unknown.voice.play(CallCue::announce(CallKind::other));
    unknown.player->end();
    EXPECT_TRUE(unknown.volume->sets.isEmpty());
}

TEST(CallVoice, StopEndsTheClipDropsTheQueueAndRestores)
{
    Voice v;
    v.volume->level = OutputVolume{0.1f, false};
    v.voice.play(CallCue::announce(CallKind::idCheck));
    v.voice.play(CallCue::rechime(true));
    // A copy taken before the stop, so the ended clip can still report afterwards, as a real
    // player might.
    auto late = v.player->finished;
    v.voice.stop();
    EXPECT_EQ(v.player->stops, 1);
    EXPECT_EQ(v.volume->level, (OutputVolume{0.1f, false}));
    // Must not start the queued chime: the log still holds just the first clip.
    late(); // a report from the stopped clip
    EXPECT_EQ(v.player->played, QStringList{"call-id_check"});
}

TEST(CallVoice, EveryKindHasItsBuiltInClip)
{
    QStringList names{CallRules::reminderClipName.toString(), CallVoice::chimeName()};
    for (CallKind k : allCallKinds)
        names << CallRules::clipName(k);
    for (const QString& name : names) {
        const auto url = CallVoice::bundledClip(name);
        ASSERT_TRUE(url) << name.toStdString();
        // Turns the qrc URL into the resource path QFile opens: qrc:/x becomes :/x.
        QFile f(":" + url->path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << url->toString().toStdString();
        // 44 bytes is the size of a plain WAV header, with RIFF at its start and WAVE at byte 8.
        const QByteArray head = f.read(44);
        EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") << name.toStdString();
        EXPECT_GT(f.size(), 8000) << name.toStdString() << " holds sound, not just a header";
    }
    EXPECT_FALSE(CallVoice::bundledClip("call-nonsense"));
}

} // namespace
