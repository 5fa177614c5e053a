#pragma once

#include <optional>
#include <string>

namespace Platform {

// The current device's description. The backend fills it; the simulation lets a test change it.
class Device {
public:
    static constexpr int kPhoneIdiom = 0;
    static constexpr int kPadIdiom = 1;

    static Device& Current();

    int UserInterfaceIdiom() const { return idiom_; }
    void SetUserInterfaceIdiom(int idiom) { idiom_ = idiom; }
    const std::string& SystemVersion() const { return systemVersion_; }
    void SetSystemVersion(std::string version) { systemVersion_ = std::move(version); }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Model() const { return model_; }
    void SetModel(std::string model) { model_ = std::move(model); }
    const std::optional<std::string>& IdentifierForVendor() const { return vendorId_; }
    void SetIdentifierForVendor(std::optional<std::string> id) { vendorId_ = std::move(id); }
    // The device's physical orientation (0 unknown, 1 portrait, ...) and its text form.
    int Orientation() const { return orientation_; }
    void SetOrientation(int orientation) { orientation_ = orientation; }
    std::string OrientationText() const;

private:
    int idiom_ = kPhoneIdiom;
    std::string systemVersion_ = "11.0";
    std::string name_ = "Device";
    std::string model_ = "Phone";
    std::optional<std::string> vendorId_;
    int orientation_ = 1;
};

}  // namespace Platform
