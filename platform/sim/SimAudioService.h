/*
 * Simulates sound playback with no audio output. Open makes one Sound record, shared between the
 * service's list and the playback handle given to the caller; the handle writes volume, loops and
 * state into it, and the test reads them there. FinishPlaying ends the sounds and sends their
 * callbacks through the main loop.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"
#include "platform/media/AudioService.h"

namespace Platform::Sim {

// Sounds that play until the test says they ended. Files must exist, as they must on a device.
class SimAudioService final : public AudioService {
public:
    struct Sound {
        std::string path;
        float volume = 0;
        int loops = 0;
        bool playing = false;
        bool stopped = false;
        std::function<void()> onFinished;
    };

    std::unique_ptr<AudioPlayback> Open(const std::string& path, const std::string& /*typeHint*/) override {
        if (!std::filesystem::is_regular_file(path)) {
            throw Error("cannot open the sound file " + path);
        }
        // Shared ownership keeps the record readable by the test after the caller has destroyed
        // its playback handle.
        auto sound = std::make_shared<Sound>();
        sound->path = path;
        sounds_.push_back(sound);
        return std::make_unique<Playback>(sound);
    }

    // Every sound opened, in order.
    const std::vector<std::shared_ptr<Sound>>& Sounds() const { return sounds_; }

    // Ends every playing sound as if it played to its end.
    void FinishPlaying() {
        for (const auto& sound : sounds_) {
            if (sound->playing) {
                sound->playing = false;
                if (sound->onFinished) {
                    // Posted, not called here: a callback that opens another sound would otherwise
                    // grow sounds_ while this loop walks it. Looping sounds are ended as well.
                    Backend::Current().Loop().Post(sound->onFinished);
                }
            }
        }
    }

private:
    class Playback final : public AudioPlayback {
    public:
        explicit Playback(std::shared_ptr<Sound> sound) : sound_(std::move(sound)) {}
        void Play(float volume, int loops, std::function<void()> onFinished) override {
            sound_->volume = volume;
            sound_->loops = loops;
            sound_->playing = true;
            sound_->onFinished = std::move(onFinished);
        }
        // A stopped sound does not report onFinished, and with playing cleared FinishPlaying
        // passes over it.
        void Stop() override {
            sound_->playing = false;
            sound_->stopped = true;
        }
        void SetVolume(float volume) override { sound_->volume = volume; }

    private:
        std::shared_ptr<Sound> sound_;
    };

    std::vector<std::shared_ptr<Sound>> sounds_;
};

}  // namespace Platform::Sim
