#pragma once

#include <memory>
#include <string>

#include "platform/media/AudioService.h"

namespace Platform::Desktop {

// Sounds through GStreamer's player. Without a sound device a sound plays into nothing and still ends,
// so no caller ever sees an error for a missing speaker.
class GstAudioService final : public AudioService {
public:
    std::unique_ptr<AudioPlayback> Open(const std::string& path, const std::string& typeHint) override;
};

}  // namespace Platform::Desktop
