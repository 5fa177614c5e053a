#include "platform/core/Error.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <typeinfo>

namespace Platform {
namespace {

std::string CaptureStack() {
    void* frames[48];
    const int count = backtrace(frames, 48);
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    std::string text;
    // Skip this helper and the Error constructor.
    for (int i = 2; i < count && symbols; ++i) {
        text += "   at ";
        text += symbols.get()[i];
        text += '\n';
    }
    return text;
}

std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                    &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

Error::Error(std::string message, std::string typeName)
    : message_(std::move(message)), typeName_(std::move(typeName)), stackTrace_(CaptureStack()) {}

Error::Error(std::string message, const Error& inner, std::string typeName)
    : Error(std::move(message), std::move(typeName)) {
    inner_ = std::make_shared<const Error>(inner);
}

Error& Error::AddData(std::string key, std::string value) {
    data_.emplace_back(std::move(key), std::move(value));
    return *this;
}

Error Error::From(const std::exception& e) {
    if (const auto* error = dynamic_cast<const Error*>(&e)) {
        return *error;
    }
    return Error(e.what(), Demangle(typeid(e).name()));
}

Error Error::FromCurrent() {
    try {
        throw;
    } catch (const std::exception& e) {
        return From(e);
    } catch (...) {
        return Error("unknown exception");
    }
}

}  // namespace Platform
