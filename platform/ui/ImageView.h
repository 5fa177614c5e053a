#pragma once

#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace Platform {

class ImageView : public View {
public:
    using View::View;

    const std::shared_ptr<Image>& GetImage() const { return image_; }
    void SetImage(std::shared_ptr<Image> image);

private:
    std::shared_ptr<Image> image_;
};

}  // namespace Platform
