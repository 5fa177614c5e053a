// The sound player on the simulation's sound output: effects cut each other off, music pauses and
// resumes from its beginning, the audio session follows the effects, and missing sounds are skipped.
#include "scanning/SoundPlayer.h"

#include <gtest/gtest.h>

#include "platform/media/AudioSession.h"
#include "platform/sim/SimAudioService.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

class SoundPlayerTest : public ::testing::Test {
protected:
    // Runs before each test body, so the audio output is in place by the time a test constructs
    // its player.
    void SetUp() override { world.Provide<Platform::AudioService>(audio); }

    Platform::Sim::SimWorld world;
    std::shared_ptr<Platform::Sim::SimAudioService> audio =
        std::make_shared<Platform::Sim::SimAudioService>();
};

TEST_F(SoundPlayerTest, ConstructionActivatesTheAmbientSession) {
    // Starts from another category and an inactive session, so the checks below can pass only if
    // the constructor changed both.
    Platform::AudioSession::Shared().SetCategory(5);
    Platform::AudioSession::Shared().SetActive(false);
    SoundPlayer player;
    EXPECT_EQ(Platform::AudioSession::Shared().Category(), Platform::AudioSession::kCategoryAmbient);
    EXPECT_TRUE(Platform::AudioSession::Shared().IsActive());
}

TEST_F(SoundPlayerTest, SecondBeepStopsTheFirst) {
    SoundPlayer player;
    player.PlayEffect(Texts::ScanBeepSound);
    player.PlayEffect(Texts::ScanBeepSound);
    // The list keeps stopped sounds as well, so index 0 is the first beep and index 1 the second.
    ASSERT_EQ(audio->Sounds().size(), 2u);
    EXPECT_TRUE(audio->Sounds()[0]->stopped);
    EXPECT_TRUE(audio->Sounds()[1]->playing);
    EXPECT_EQ(audio->Sounds()[1]->loops, 0);
    EXPECT_FLOAT_EQ(audio->Sounds()[1]->volume, 1.0F);
}

TEST_F(SoundPlayerTest, EffectsOffPlaysNothingAndKeepsThePreviousPlayer) {
    SoundPlayer player;
    player.PlayEffect(Texts::ScanBeepSound);
    const auto previous = player.EffectPlayer;
    player.EffectsOn = false;
    player.PlayEffect(Texts::ScanBeepSound);
    EXPECT_EQ(audio->Sounds().size(), 1u);
    // With effects off the call leaves the running beep alone: no new sound, the same player, and
    // the first sound still playing.
    EXPECT_EQ(player.EffectPlayer, previous);
    EXPECT_TRUE(audio->Sounds()[0]->playing);
}

TEST_F(SoundPlayerTest, FinishedEffectForgetsItsPlayerAndDeactivatesTheSession) {
    SoundPlayer player;
    player.PlayEffect(Texts::ScanBeepSound);
    audio->FinishPlaying();
    // The end of the sound takes effect on the loop, so it has to run before the player and the
    // session are checked.
    world.RunUntilIdle();
    EXPECT_EQ(player.EffectPlayer, nullptr);
    EXPECT_FALSE(Platform::AudioSession::Shared().IsActive());
    // The session stays inactive after an effect ends until this is called.
    player.ReactivateAudioSession();
    EXPECT_TRUE(Platform::AudioSession::Shared().IsActive());
}

TEST_F(SoundPlayerTest, PauseThenResumeStartsTheSameMusicAgainAndStopEndsIt) {
    SoundPlayer player;
    player.PlayMusic(Texts::ScanBeepSound);
    ASSERT_NE(player.MusicPlayer, nullptr);
    // Music is started with -1 loops at half volume, where an effect gets 0 loops at full volume.
    EXPECT_EQ(audio->Sounds()[0]->loops, -1);
    EXPECT_FLOAT_EQ(audio->Sounds()[0]->volume, 0.5F);
    // Pausing stops the sound and drops the player, so resuming creates a second sound with the
    // same path.
    player.PauseMusic();
    EXPECT_EQ(player.MusicPlayer, nullptr);
    EXPECT_TRUE(audio->Sounds()[0]->stopped);
    player.ResumeMusic();
    ASSERT_EQ(audio->Sounds().size(), 2u);
    EXPECT_EQ(audio->Sounds()[1]->path, audio->Sounds()[0]->path);
    // Stopping also clears the remembered song name, which leaves the later resume nothing to
    // start: the count stays at 2.
    player.StopMusic();
    EXPECT_EQ(player.SongName, "");
    player.ResumeMusic();
    EXPECT_EQ(audio->Sounds().size(), 2u);
}

TEST_F(SoundPlayerTest, MusicVolumeAppliesToTheNextPlayerOnlyWhilePlayerVolumeChangesTheCurrent) {
    SoundPlayer player;
    player.PlayMusic(Texts::ScanBeepSound);
    // This value is used when a player is created. The running sound stays at 0.5 until its own
    // volume is set to 0.3, and the next one starts at 0.2, not 0.3.
    player.MusicVolume = 0.2F;
    EXPECT_FLOAT_EQ(audio->Sounds()[0]->volume, 0.5F);
    player.SetMusicPlayerVolume(0.3F);
    EXPECT_FLOAT_EQ(audio->Sounds()[0]->volume, 0.3F);
    EXPECT_FLOAT_EQ(player.GetMusicPlayerVolume(), 0.3F);
    player.PlayMusic(Texts::ScanBeepSound);
    EXPECT_FLOAT_EQ(audio->Sounds()[1]->volume, 0.2F);
}

TEST_F(SoundPlayerTest, MissingSoundFileOrOutputIsSkippedQuietly) {
    SoundPlayer player;
    EXPECT_NO_THROW(player.PlayEffect("no-such-sound.wav"));
    EXPECT_EQ(player.EffectPlayer, nullptr);
    EXPECT_TRUE(audio->Sounds().empty());
    // No music was started, so there is no player whose volume could be read, and the call throws.
    EXPECT_THROW(player.GetMusicPlayerVolume(), std::exception);
}

// Uses no fixture on purpose of the setup: this world is given no audio service, and the beep must
// still not throw.
TEST(SoundPlayerWithoutOutputTest, BeepIsSkippedWithoutASoundDevice) {
    Platform::Sim::SimWorld world;
    SoundPlayer player;
    EXPECT_NO_THROW(player.PlayEffect(Texts::ScanBeepSound));
    EXPECT_EQ(player.EffectPlayer, nullptr);
}

}  // namespace
}  // namespace Tessrin::IOS
