#pragma once

// Every configured text as it was when made, put back when it goes: a test that changes a text (or
// applies overrides) leaves the next test in the same process the build's texts.
#include <string>
#include <utility>
#include <vector>

#include "resources/Texts.h"

namespace TestSupport {

class SavedTexts {
public:
    SavedTexts() {
        using Tessrin::IOS::Texts;
#define TEXT(name, value) saved_.emplace_back(&Texts::name, Texts::name);
#include "resources/texts/Notifications.def"
#include "resources/texts/Scanning.def"
#include "resources/texts/Services.def"
#include "resources/texts/Shell.def"
#include "resources/texts/Web.def"
#undef TEXT
    }
    ~SavedTexts() {
        for (auto& [text, value] : saved_) {
            *text = std::move(value);
        }
    }
    SavedTexts(const SavedTexts&) = delete;
    SavedTexts& operator=(const SavedTexts&) = delete;

private:
    std::vector<std::pair<std::string*, std::string>> saved_;
};

}  // namespace TestSupport
