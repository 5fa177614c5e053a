#pragma once

#include <functional>
#include <string>

namespace Platform {

// The system's general pasteboard. It remembers the last text for tests; a backend with a real
// clipboard adds a writer that passes the text on.
class Pasteboard {
public:
    static Pasteboard& General();

    const std::string& String() const { return text_; }
    void SetString(const std::string& text) {
        text_ = text;
        if (writer_) {
            writer_(text);
        }
    }
    void SetWriter(std::function<void(const std::string&)> writer) { writer_ = std::move(writer); }

private:
    std::string text_;
    std::function<void(const std::string&)> writer_;
};

}  // namespace Platform
