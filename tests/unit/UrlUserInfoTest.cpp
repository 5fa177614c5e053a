#include "platform/foundation/UrlUserInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Platform::UrlUserInfo;

// A URL's user information is written as "***" wherever a URL stands in the text; nothing else changes.
TEST(UrlUserInfoTest, ForLogMasksTheUserInformationOfEveryUrlInTheText) {
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"https://user:secret@example.org/reset/TOKEN?q=1", "https://***@example.org/reset/TOKEN?q=1"},
        {"Cannot open https://user:secret@example.org/reset: no handler",
         "Cannot open https://***@example.org/reset: no handler"},
        {"http://u:p@a@b.example/x", "http://***@b.example/x"},
        {"HTTP://name@host.example", "HTTP://***@host.example"},
        {"http:user:pw@host.example/x", "http:***@host.example/x"},
        {"https:\\\\user:pw@host.example\\x", "https:\\\\***@host.example\\x"},
        {"ftp://anonymous:me@files.example/", "ftp://***@files.example/"},
        {"smb://user:pw@share.example/x", "smb://***@share.example/x"},
        {"two: http://a:b@one.example and https://c@two.example/?d=e@f",
         "two: http://***@one.example and "
         "https://***@two.example/?d=e@f"},
        {"Load:https://k@portal.example", "Load:https://***@portal.example"},
        {"https://host.example/path@x?mail=a@b.example#c@d",
         "https://host.example/path@x?mail=a@b.example#c@d"},
        {"mailto:support@tessrin.example?subject=x", "mailto:support@tessrin.example?subject=x"},
        {"tel:+100200300", "tel:+100200300"},
        {"Error: user@host refused", "Error: user@host refused"},
        {"time 12:30 at@home", "time 12:30 at@home"},
        {"https://***@example.org/", "https://***@example.org/"},
        {"", ""},
        {"http://", "http://"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlUserInfo::ForLog(c.text), c.logged) << c.text;
    }
}

TEST(UrlUserInfoTest, RemovedLeavesTheUrlWithoutItsUserInformation) {
    const struct {
        std::string url;
        std::string without;
    } cases[] = {
        {"http://u:p@127.0.0.1:8080/files/a.doc?x=1", "http://127.0.0.1:8080/files/a.doc?x=1"},
        {"https://user@host.example/a.doc", "https://host.example/a.doc"},
        {"https://host.example/a@b.doc", "https://host.example/a@b.doc"},
        {"https://host.example/a.doc", "https://host.example/a.doc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlUserInfo::Removed(c.url), c.without) << c.url;
    }
}

}  // namespace
