#pragma once

#include "services/ReferencePair.h"

namespace Tessrin::IOS {

// A second pair of back-end values, a record of its own. Declared for the back-end interface; the
// application neither fills nor reads it.
struct TextPairB : ReferencePair {};

}  // namespace Tessrin::IOS
