#include "ui/design/CueSynth.h"
#include "ui/design/Sound.h"
#include "ui/kit/Defaults.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace corvantis;

TEST(CueSynth, CommitBurstIsFourTicksInSilence)
{
    const auto burst = CueSynth::renderCommitBurst(44100, 4, 0.3);
    ASSERT_EQ(burst.size(), 13230u);
    const std::size_t starts[] = {0, 3307, 6615, 9922};
    for (std::size_t i = 0; i < burst.size(); ++i) {
        bool inside = false;
        for (std::size_t s : starts)
            inside = inside || (i >= s && i < s + 837);
        if (!inside) {
            ASSERT_EQ(burst[i], 0.0f) << i;
        }
    }
    double energy = 0;
    for (std::size_t i = 9922; i < 9922 + 837; ++i)
        energy += std::abs(burst[i]);
    EXPECT_GT(energy, 0.1);
    EXPECT_EQ(CueSynth::renderCommitBurst(44100, 0, 0.3), std::vector<float>(13230, 0.0f));
    EXPECT_TRUE(CueSynth::renderCommitBurst(44100, 4, 0.00001).empty());
}

TEST(CueSynth, ScanIsThreeNotesAndAnEcho)
{
    const auto scan = CueSynth::renderScan(44100);
    ASSERT_EQ(scan.size(), 24343u);
    EXPECT_EQ(scan[0], 0.0f);
    double tones = 0;
    for (std::size_t i = 0; i < 7144; ++i)
        tones = std::max(tones, double(std::abs(scan[i])));
    double tail = 0;
    for (std::size_t i = 7144; i < scan.size(); ++i)
        tail = std::max(tail, double(std::abs(scan[i])));
    EXPECT_GT(tones, 0.05);
    EXPECT_GT(tail, 0.0);      // the echo still sounds
    EXPECT_LT(tail, tones / 4); // but only faintly
    // Without the echo nothing sounds after the third tone.
    std::vector<double> dry(100, 0.0);
    CueSynth::applyShimmer(dry, 44100, CueSynth::Shimmer{});
    EXPECT_EQ(dry, std::vector<double>(100, 0.0));
    std::vector<double> empty;
    CueSynth::applyShimmer(empty, 44100, CueSynth::Shimmer{});
    EXPECT_TRUE(empty.empty());
}

TEST(Sound, HonoursTheSoundSettingOnEveryPlay)
{
    QTemporaryDir dir;
    Defaults::shared().useFile(dir.filePath("d.ini"));
    Sound& sound = Sound::shared();
    EXPECT_EQ(sound.samples(Sound::Cue::commit).size(), qsizetype(13230 * sizeof(float)));
    const int before = sound.handedOver(Sound::Cue::commit);
    sound.playCommit(); // absent: on
    EXPECT_EQ(sound.handedOver(Sound::Cue::commit), before + 1);
    Defaults::shared().setValue("soundEnabled", false);
    sound.playCommit();
    EXPECT_EQ(sound.handedOver(Sound::Cue::commit), before + 1);
    Defaults::shared().setValue("soundEnabled", "yes");
    sound.playScan();
    sound.playScan();
    EXPECT_EQ(sound.handedOver(Sound::Cue::scan), 2);
}

// With no sound server answering, a cue is skipped without a word on the terminal: Qt's audio,
// asked for a device, would print that it found no server. The server named here is a socket
// that isn't there, as on a machine whose server is not running.
TEST(Sound, WithoutASoundServerACueIsSkippedQuietly)
{
    QTemporaryDir dir;
    Defaults::shared().useFile(dir.filePath("d.ini"));
    test::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    static QStringList said;
    said.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        said << text;
    });
    Sound& sound = Sound::shared();
    const int handed = sound.handedOver(Sound::Cue::commit);
    sound.playCommit();
    sound.playScan();
    qInstallMessageHandler(before);
    EXPECT_EQ(sound.handedOver(Sound::Cue::commit), handed + 1) << "the cue passed the setting";
    EXPECT_EQ(said.join(u'\n').toStdString(), "");
}
