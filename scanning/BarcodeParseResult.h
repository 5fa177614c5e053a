#pragma once

#include <string>

namespace Tessrin::IOS {

// What the parser found in one scanned text. An empty string stands for "not found".
class BarcodeParseResult {
public:
    std::string FirstAlternate;
    std::string SecondAlternate;
    std::string Value;
    std::string ThirdAlternate;
    std::string Text;
    bool Unparsed = false;
};

}  // namespace Tessrin::IOS
