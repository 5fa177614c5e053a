#pragma once

#include <memory>
#include <string>

#include "platform/media/AudioPlayer.h"

namespace Tessrin::IOS {

// Short effects and looping music through two players, and the application's shared audio session.
// A sound that cannot be opened (no such file, no sound output) is skipped without an error.
class SoundPlayer {
public:
    SoundPlayer();

    void ActivateAudioSession();
    void DeactivateAudioSession();
    void ReactivateAudioSession();

    void PlayMusic(const std::string& sound);
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    void PlayEffect(const std::string& sound);

    void OnMusicFinished();
    void OnEffectFinished();

    bool GetMusicOn() const { return MusicOn; }
    void SetMusicOn(bool on) { MusicOn = on; }
    float GetMusicVolume() const { return MusicVolume; }
    void SetMusicVolume(float volume) { MusicVolume = volume; }
    bool GetEffectsOn() const { return EffectsOn; }
    void SetEffectsOn(bool on) { EffectsOn = on; }
    float GetEffectsVolume() const { return EffectsVolume; }
    void SetEffectsVolume(float volume) { EffectsVolume = volume; }
    // The current music player's own volume; there must be one.
    float GetMusicPlayerVolume() const;
    void SetMusicPlayerVolume(float volume);

    std::shared_ptr<Platform::AudioPlayer> MusicPlayer;
    std::shared_ptr<Platform::AudioPlayer> EffectPlayer;
    std::string SongName;
    bool MusicOn = true;
    float MusicVolume = 0.5F;
    bool EffectsOn = true;
    float EffectsVolume = 1.0F;

private:
    std::shared_ptr<Platform::AudioPlayer> StartPlayer(const std::string& sound, float volume, int loops,
                                                       void (SoundPlayer::*onFinished)());
    static void Release(std::shared_ptr<Platform::AudioPlayer>& player);

    // Finished events may come after this player is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~SoundPlayer() { *alive_ = false; }
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
};

}  // namespace Tessrin::IOS
