#include "platform/media/AudioSession.h"

namespace Platform {

AudioSession& AudioSession::Shared() {
    static AudioSession session;
    return session;
}

}  // namespace Platform
