#include "scanning/SoundPlayer.h"

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/media/AudioSession.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {

SoundPlayer::SoundPlayer() {
    ActivateAudioSession();
}

void SoundPlayer::ActivateAudioSession() {
    auto& session = Platform::AudioSession::Shared();
    session.SetCategory(Platform::AudioSession::kCategoryAmbient);
    session.SetActive(true);
}

void SoundPlayer::DeactivateAudioSession() {
    Platform::AudioSession::Shared().SetActive(false);
}

void SoundPlayer::ReactivateAudioSession() {
    Platform::AudioSession::Shared().SetActive(true);
}

void SoundPlayer::Release(std::shared_ptr<Platform::AudioPlayer>& player) {
    if (player) {
        player->Stop();
        player.reset();
    }
}

std::shared_ptr<Platform::AudioPlayer> SoundPlayer::StartPlayer(const std::string& sound, float volume,
                                                                int loops,
                                                                void (SoundPlayer::*onFinished)()) {
    std::shared_ptr<Platform::AudioPlayer> player;
    try {
        player = std::make_shared<Platform::AudioPlayer>(sound, Texts::SoundFileTypeHint);
    } catch (const std::exception& e) {
        // A missing file or sound device only costs the sound.
        Platform::Console::WriteLine(std::string("Sound skipped: ") + e.what());
        return nullptr;
    }
    player->SetVolume(volume);
    player->FinishedPlaying.Add([this, alive = alive_, onFinished](bool) {
        if (*alive) {
            (this->*onFinished)();
        }
    });
    player->SetNumberOfLoops(loops);
    player->Play();
    return player;
}

void SoundPlayer::PlayEffect(const std::string& sound) {
    if (!EffectsOn) {
        return;
    }
    Release(EffectPlayer);
    EffectPlayer = StartPlayer(sound, EffectsVolume, 0, &SoundPlayer::OnEffectFinished);
}

void SoundPlayer::PlayMusic(const std::string& sound) {
    if (!MusicOn) {
        return;
    }
    Release(MusicPlayer);
    MusicPlayer = StartPlayer(sound, MusicVolume, -1, &SoundPlayer::OnMusicFinished);
    SongName = sound;
}

void SoundPlayer::StopMusic() {
    SongName.clear();
    Release(MusicPlayer);
}

void SoundPlayer::PauseMusic() {
    Release(MusicPlayer);
}

void SoundPlayer::ResumeMusic() {
    if (MusicOn && !SongName.empty()) {
        PlayMusic(SongName);
    }
}

void SoundPlayer::OnMusicFinished() {
    MusicPlayer.reset();
}

void SoundPlayer::OnEffectFinished() {
    EffectPlayer.reset();
    DeactivateAudioSession();
}

float SoundPlayer::GetMusicPlayerVolume() const {
    if (!MusicPlayer) {
        throw Platform::Error("no music is playing");
    }
    return MusicPlayer->Volume();
}

void SoundPlayer::SetMusicPlayerVolume(float volume) {
    if (!MusicPlayer) {
        throw Platform::Error("no music is playing");
    }
    MusicPlayer->SetVolume(volume);
}

}  // namespace Tessrin::IOS
