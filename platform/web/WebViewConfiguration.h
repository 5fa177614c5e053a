#pragma once

#include <memory>

namespace Platform {

// Settings a web view is made with. Web views made from one configuration share its session state.
class WebViewConfiguration {
public:
    bool JavaScriptEnabled() const { return javaScriptEnabled_; }
    void SetJavaScriptEnabled(bool enabled) { javaScriptEnabled_ = enabled; }

private:
    bool javaScriptEnabled_ = true;
};

}  // namespace Platform
