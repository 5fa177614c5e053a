#pragma once

#include <memory>
#include <string>

#include "platform/ui/Rect.h"

namespace Platform {

// A PNG image of the bundle or the file system; its size is read from the file's header.
class Image {
public:
    Image(std::string path, Size size) : path_(std::move(path)), size_(size) {}

    // name may carry its extension; without one ".png" is tried. Null when there is no such image.
    static std::shared_ptr<Image> FromBundle(const std::string& name);
    static std::shared_ptr<Image> FromFile(const std::string& path);

    const std::string& Path() const { return path_; }
    const Size& GetSize() const { return size_; }

private:
    std::string path_;
    Size size_;
};

}  // namespace Platform
