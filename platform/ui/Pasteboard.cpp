#include "platform/ui/Pasteboard.h"

#include "platform/core/NoDestructor.h"

namespace Platform {

Pasteboard& Pasteboard::General() {
    static NoDestructor<Pasteboard> pasteboard;
    return *pasteboard;
}

}  // namespace Platform
