#pragma once

#include <string>

namespace Platform {

// Something the camera recognised in a frame.
class MetadataObject {
public:
    explicit MetadataObject(std::string type) : type_(std::move(type)) {}
    virtual ~MetadataObject() = default;
    const std::string& Type() const { return type_; }

private:
    std::string type_;
};

// A barcode: its text and, as its type, the reader's name of its symbology.
class MachineReadableCodeObject : public MetadataObject {
public:
    MachineReadableCodeObject(std::string type, std::string stringValue, bool gs1 = false)
        : MetadataObject(std::move(type)), stringValue_(std::move(stringValue)), gs1_(gs1) {}
    const std::string& StringValue() const { return stringValue_; }
    // The symbol declares GS1 element strings (FNC1 first).
    bool IsGs1() const { return gs1_; }

private:
    std::string stringValue_;
    bool gs1_;
};

}  // namespace Platform
