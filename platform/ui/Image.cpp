#include "platform/ui/Image.h"

#include <array>
#include <fstream>

#include "platform/foundation/Bundle.h"

namespace Platform {
namespace {

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

}  // namespace

std::shared_ptr<Image> Image::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return nullptr;
    }
    // PNG signature, then the IHDR chunk whose first fields are width and height.
    static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(kSignature.begin(), kSignature.end(), header.begin())) {
        return nullptr;
    }
    const Size size{static_cast<double>(BigEndian32(&header[16])),
                    static_cast<double>(BigEndian32(&header[20]))};
    return std::make_shared<Image>(path, size);
}

std::shared_ptr<Image> Image::FromBundle(const std::string& name) {
    const auto& bundle = Bundle::Main();
    auto path = bundle.PathForResource(name, "");
    if (!path || path->size() < 4 || path->substr(path->size() - 4) != ".png") {
        path = bundle.PathForResource(name, "png");
    }
    return path ? FromFile(*path) : nullptr;
}

}  // namespace Platform
