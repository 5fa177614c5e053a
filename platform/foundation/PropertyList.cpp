/*
 * Parses an XML property list with libplist and rebuilds its tree as JSON. ReadFile() loads the
 * bytes and hands them to Parse(), which checks size and format, takes ownership of the libplist
 * tree and calls ToJson() on its root. ToJson() calls itself for the children of dictionaries and
 * arrays, and the tree is freed once the JSON copy is complete.
 */
#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/core/Error.h"
#include "platform/foundation/Base64.h"

namespace Platform {
namespace {

using PlistPtr = std::unique_ptr<void, decltype(&plist_free)>;

// Property-list dates count seconds from 2001-01-01 UTC.
std::string DateText(int32_t secondsSince2001) {
    // From 1970 to 2001 there are 31 years with 8 leap days, so 11323 days of 86400 seconds.
    constexpr std::time_t kEpoch2001 = 978307200;
    const std::time_t when = kEpoch2001 + secondsSince2001;
    std::tm utc{};
    gmtime_r(&when, &utc);
    // A 32-bit count of seconds reaches about 68 years either side of 2001, so the year has four
    // digits and the text takes 20 characters and its NUL.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

nlohmann::json ToJson(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            auto object = nlohmann::json::object();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            // The iterator is freed by this guard on leaving the case, also when a nested ToJson
            // throws.
            std::unique_ptr<void, decltype(&std::free)> iter(it, &std::free);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                // A null key marks the end of the dictionary.
                if (key == nullptr) {
                    break;
                }
                // The key is a copy the caller must free; the value still belongs to the tree and
                // must not be freed here.
                std::unique_ptr<char, decltype(&std::free)> keyText(key, &std::free);
                object[keyText.get()] = ToJson(value);
            }
            return object;
        }
        case PLIST_ARRAY: {
            auto array = nlohmann::json::array();
            const uint32_t size = plist_array_get_size(node);
            for (uint32_t i = 0; i < size; ++i) {
                array.push_back(ToJson(plist_array_get_item(node, i)));
            }
            return array;
        }
        case PLIST_STRING: {
            // With its length: a NUL inside the text trips the library's check in the C-string getter.
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return text ? std::string(text, length) : std::string();
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value != 0;
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // The cast reads the 64 bits as two's complement: 18446744073709551615 becomes -1.
            return static_cast<std::int64_t>(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            std::unique_ptr<char, decltype(&std::free)> owned(bytes, &std::free);
            // JSON has no byte type, so data becomes Base64 text. The null check matters because a
            // string_view must not be built from a null pointer.
            return Base64::Encode(std::string_view(bytes ? bytes : "", bytes ? length : 0));
        }
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            // The fraction of a second is dropped, as the text has whole seconds only.
            return DateText(seconds);
        }
        // Node types without a case above become a JSON null instead of failing the whole list.
        default:
            return nullptr;
    }
}

}  // namespace

nlohmann::json PropertyList::Parse(const std::string& bytes) {
    // XML only: the bundle's lists are XML, and the library's binary reader keeps a dictionary key
    // holding a NUL byte that its own key getter then aborts on.
    if (bytes.size() > UINT32_MAX) {
        throw Error("property list too large");
    }
    if (plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) {
        throw Error("binary property lists are not read");
    }
    plist_t root = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) {
        throw Error("not a property list");
    }
    // Owned before the conversion starts, so the tree is freed even if ToJson throws.
    const PlistPtr owned(root, &plist_free);
    return ToJson(root);
}

nlohmann::json PropertyList::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Error("property list not found: " + path, "FileNotFoundException");
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return Parse(bytes.str());
}

}  // namespace Platform
