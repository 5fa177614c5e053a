/*
 * Writes numbers with the decimal separator a Locale object holds. Current() picks the backend's
 * locale or a fixed fallback, and FromEnvironment() builds one from what the C library reports.
 */
#include "platform/foundation/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <charconv>

#include "platform/core/Backend.h"

namespace Platform {

Locale::Locale(std::string decimalSeparator) : decimalSeparator_(std::move(decimalSeparator)) {}

const Locale& Locale::Current() {
    static const Locale conventionsOfC;
    return Backend::Has<Locale>() ? Backend::Get<Locale>() : conventionsOfC;
}

Locale Locale::FromEnvironment() {
    // A locale object of its own: the process's global locale stays as it is.
    const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        return Locale();
    }
    const char* separator = nl_langinfo_l(RADIXCHAR, user);
    // The separator is copied into the result before freelocale, because the pointer belongs to
    // the locale object.
    Locale result(separator != nullptr && *separator != '\0' ? separator : ".");
    freelocale(user);
    return result;
}

std::string Locale::NumberText(double value) const {
    // The longest shortest form of a double, such as -2.2250738585072014e-308, takes 24
    // characters, so to_chars cannot run out of room.
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    std::string text(buffer.data(), end);
    // to_chars writes a point whatever the locale. With a comma as separator 52.5 becomes "52,5",
    // while 52 has no point and stays "52".
    if (const auto point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, decimalSeparator_);
    }
    return text;
}

}  // namespace Platform
