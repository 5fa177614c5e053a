#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Platform {

// One opened sound in the backend.
class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;
    // loops: 0 plays once, -1 repeats until stopped. onFinished runs on the main loop after the last
    // play ended by itself (never after Stop).
    virtual void Play(float volume, int loops, std::function<void()> onFinished) = 0;
    virtual void Stop() = 0;
    virtual void SetVolume(float volume) = 0;
};

// The backend's sound output.
class AudioService {
public:
    virtual ~AudioService() = default;
    // Throws Error when the file cannot be opened.
    virtual std::unique_ptr<AudioPlayback> Open(const std::string& path, const std::string& typeHint) = 0;
};

}  // namespace Platform
