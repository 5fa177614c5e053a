#pragma once

#include <string>

namespace Platform {

// The user's number conventions, as the phone's current locale gives them. A backend provides the
// user's; without one numbers are written the C way ("52.5").
class Locale {
public:
    explicit Locale(std::string decimalSeparator = ".");

    static const Locale& Current();
    // The user's from the environment (LC_ALL, LC_NUMERIC, LANG), read through the C library; the C
    // conventions when it names no installed locale.
    static Locale FromEnvironment();

    const std::string& DecimalSeparator() const { return decimalSeparator_; }
    // The shortest text that reads back as the same number, with this locale's decimal separator.
    std::string NumberText(double value) const;

private:
    std::string decimalSeparator_;
};

}  // namespace Platform
