#pragma once

#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/media/AudioService.h"

namespace Platform {

// Plays one sound file. A relative URL names a file of the application's resources.
class AudioPlayer {
public:
    // Throws Error when the file cannot be opened or there is no sound output.
    AudioPlayer(const std::string& url, const std::string& fileTypeHint);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const std::string& Path() const { return path_; }
    float Volume() const { return volume_; }
    void SetVolume(float volume);
    int NumberOfLoops() const { return loops_; }
    void SetNumberOfLoops(int loops) { loops_ = loops; }
    bool IsPlaying() const { return playing_; }

    bool Play();
    void Stop();

    // Raised on the main loop when the sound played to its end; the argument says it did so well.
    Event<bool> FinishedPlaying;

    static std::string ResolvePath(const std::string& url);

private:
    std::string path_;
    std::unique_ptr<AudioPlayback> playback_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    float volume_ = 1;
    int loops_ = 0;
    bool playing_ = false;
};

}  // namespace Platform
