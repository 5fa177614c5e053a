#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// The one exception type of the application: a message, the stack at the throw site, ordered data
// entries and an optional inner error, so that reports can show the whole chain.
class Error : public std::exception {
public:
    explicit Error(std::string message, std::string typeName = "Error");
    Error(std::string message, const Error& inner, std::string typeName = "Error");

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    const std::string& TypeName() const { return typeName_; }
    const std::string& StackTrace() const { return stackTrace_; }
    const std::vector<std::pair<std::string, std::string>>& Data() const { return data_; }
    const Error* Inner() const { return inner_.get(); }

    Error& AddData(std::string key, std::string value);

    // Wraps any exception in an Error (an Error is copied as it is).
    static Error From(const std::exception& e);
    static Error FromCurrent();

private:
    std::string message_;
    std::string typeName_;
    std::string stackTrace_;
    std::vector<std::pair<std::string, std::string>> data_;
    std::shared_ptr<const Error> inner_;
};

}  // namespace Platform
