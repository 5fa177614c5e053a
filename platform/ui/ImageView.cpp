#include "platform/ui/ImageView.h"

namespace Platform {

void ImageView::SetImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    NotifyChanged();
}

}  // namespace Platform
