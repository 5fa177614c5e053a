#include "web/SystemLinkGate.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Application.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

// What leaves the app for the system: the web's, mail and telephone links and the settings page, and
// only when the app reads them as the engine and the system do.
TEST(SystemLinkGateTest, OnlyReadableWebMailTelephoneAndSettingsLinksPass) {
    const struct {
        std::string url;
        bool passes;
    } cases[] = {
        {"https://maps.example/route?from=a", true},
        {"HTTP://store.example/app", true},
        {"mailto:support@tessrin.example?subject=x", true},
        {"mailto:a@x.example?subject=Why?&body=attach%20it&cc=b@x.example", true},
        {"mailto:a@x.example?attached=1&attachments=2", true},
        {"mailto:a@x?attach=/etc/passwd", false},
        {"mailto:a@x?subject=hi&attachment=~/.ssh/id_rsa", false},
        {"MAILTO:a@x?ATTACH=/etc/passwd", false},
        {"mailto:a@x?Attachment=file:///etc/passwd", false},
        {"mailto:a@x?%61ttach=/etc/passwd", false},
        {"mailto:a@x?ATT%41CHMENT=/etc/passwd", false},
        {"mailto:a@x?subject=x?attach=/etc/passwd", false},
        {"mailto:a@x?attach", false},
        {"mailto:a@x?%zzttach=/etc/passwd", false},
        {"tel:+100200300", true},
        {Platform::Application::kOpenSettingsUrlString, true},
        {Texts::SystemLinkText1, true},
        {Texts::SystemLinkText2, true},
        {Texts::UpdateUrl, true},
        {"smb://evil.example/share", false},
        {"file:///etc/passwd", false},
        {"ftp://127.0.0.1/x", false},
        {"sftp://evil.example/x", false},
        {"javascript:alert(1)", false},
        {"data:text/html,x", false},
        {"about:blank", false},
        {"tessrin://open/portal/x", false},
        {"x-scheme-handler:evil", false},
        {"ms-settings:", false},
        {std::string(Platform::Application::kOpenSettingsUrlString) + "x", false},
        {std::string(Platform::Application::kOpenSettingsUrlString) + "//evil.example/x", false},
        {"http://a!b.example/portal/session/", false},
        {"http://127.0.0.1:18441/portal/session/ x", false},
        {"http://evil.example\\@127.0.0.1/portal/account/x", false},
        {"http:evil.example/portal/session/", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemLinkGate::Allows(c.url), c.passes) << c.url;
    }
}

}  // namespace
}  // namespace Tessrin::IOS
