#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"

namespace Platform {

// What a controller shows in its navigation controller's bar while it is on top.
struct NavigationItem {
    // The platform's system bar button kinds used here.
    static constexpr int kSystemItemAction = 9;

    std::string Title;
    // The bar's right button (its system kind in SystemItem); null for none.
    std::shared_ptr<Button> RightBarButtonItem;
    int RightSystemItem = -1;
};

}  // namespace Platform
