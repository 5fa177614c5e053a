#include "platform/media/AudioPlayer.h"

#include "platform/core/Backend.h"
#include "platform/core/Error.h"
#include "platform/foundation/Bundle.h"

namespace Platform {

std::string AudioPlayer::ResolvePath(const std::string& url) {
    constexpr std::string_view kFileScheme = "file://";
    if (url.starts_with(kFileScheme)) {
        return url.substr(kFileScheme.size());
    }
    if (url.starts_with("/")) {
        return url;
    }
    if (const auto path = Bundle::Main().PathForResource(url, "")) {
        return *path;
    }
    throw Error("no sound file named " + url);
}

AudioPlayer::AudioPlayer(const std::string& url, const std::string& fileTypeHint) : path_(ResolvePath(url)) {
    if (!Backend::Has<AudioService>()) {
        throw Error("no sound output");
    }
    playback_ = Backend::Get<AudioService>().Open(path_, fileTypeHint);
}

AudioPlayer::~AudioPlayer() {
    *alive_ = false;
    if (playing_) {
        playback_->Stop();
    }
}

void AudioPlayer::SetVolume(float volume) {
    volume_ = volume;
    playback_->SetVolume(volume);
}

bool AudioPlayer::Play() {
    playing_ = true;
    playback_->Play(volume_, loops_, [this, alive = alive_] {
        if (*alive) {
            playing_ = false;
            FinishedPlaying.Raise(true);
        }
    });
    return true;
}

void AudioPlayer::Stop() {
    playing_ = false;
    playback_->Stop();
}

}  // namespace Platform
