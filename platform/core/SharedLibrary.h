#pragma once

#include <string>

namespace Platform {

// A library loaded by its ABI name when first needed rather than linked into the program, so it costs
// nothing at launch. The library stays loaded for the life of the process; loading a library the
// process already has returns that one.
class SharedLibrary {
public:
    // Throws Platform::Error when the library cannot be loaded.
    explicit SharedLibrary(std::string name);

    // Points `function` at the library's symbol `symbol`; throws Platform::Error when it has none.
    template <typename Function>
    void Resolve(Function& function, const char* symbol) const {
        function = reinterpret_cast<Function>(Symbol(symbol));
    }

private:
    void* Symbol(const char* symbol) const;

    std::string name_;
    void* handle_ = nullptr;
};

}  // namespace Platform
