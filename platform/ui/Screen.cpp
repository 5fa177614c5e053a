#include "platform/ui/Screen.h"

#include "platform/core/Backend.h"

namespace Platform {

Screen& Screen::Main() {
    return Backend::Get<Screen>();
}

}  // namespace Platform
