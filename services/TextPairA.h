#pragma once

#include "services/ReferencePair.h"

namespace Tessrin::IOS {

// A pair of back-end values. Declared for the back-end interface; the application neither fills nor reads it.
struct TextPairA : ReferencePair {};

}  // namespace Tessrin::IOS
