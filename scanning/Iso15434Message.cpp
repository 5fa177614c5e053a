#include "scanning/Iso15434Message.h"

#include <array>

#include "platform/foundation/TextUtil.h"
#include "scanning/Gs1ElementStrings.h"

namespace Tessrin::IOS {
namespace {

constexpr std::string_view kHeader = "[)>\x1e";
constexpr std::string_view kRecordSeparator = "\x1e";
constexpr std::string_view kGroupSeparator = "\x1d";
constexpr char kEndOfTransmission = '\x04';
constexpr std::size_t kFormatLength = 2;
constexpr std::string_view kGs1Format = "05";
constexpr std::array<std::string_view, 3> kKeyedFormats = {kGs1Format, "06", "12"};

bool IsKeyed(std::string_view format) {
    for (const auto keyed : kKeyedFormats) {
        if (format == keyed) {
            return true;
        }
    }
    return false;
}

void AddEnvelope(std::string_view envelope, std::vector<std::string>& elements) {
    const auto format = envelope.substr(0, kFormatLength);
    if (!IsKeyed(format)) {
        return;
    }
    auto data = envelope.substr(format.size());
    if (data.starts_with(kGroupSeparator)) {
        data.remove_prefix(kGroupSeparator.size());
    }
    for (const auto& element : Platform::TextUtil::Split(data, kGroupSeparator)) {
        if (format != kGs1Format) {
            elements.push_back(element);
            continue;
        }
        for (auto& part : Gs1ElementStrings::Split(element)) {
            elements.push_back(std::move(part));
        }
    }
}

}  // namespace

bool Iso15434Message::IsMessage(std::string_view text) {
    return text.starts_with(kHeader);
}

std::vector<std::string> Iso15434Message::Elements(std::string_view text) {
    if (!IsMessage(text)) {
        return {};
    }
    auto body = text.substr(kHeader.size());
    // EOT ends the message; anything after it is not part of it.
    body = body.substr(0, body.find(kEndOfTransmission));
    std::vector<std::string> elements;
    for (const auto& envelope : Platform::TextUtil::Split(body, kRecordSeparator)) {
        AddEnvelope(envelope, elements);
    }
    return elements;
}

}  // namespace Tessrin::IOS
