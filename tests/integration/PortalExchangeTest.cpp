// The local portal's side of the page script exchange: the app's guarded scripts find their globals.
#include <gtest/gtest.h>

#include <set>

#include "tools/local-portal/PortalLinks.h"
#include "tools/local-portal/PortalPages.h"
#include "tools/local-portal/PortalScriptForms.h"
#include "tools/local-portal/PortalTexts.h"

namespace Tessrin::Tools {
namespace {

TEST(PortalScriptFormsTest, GuardedFormsReduceToTheReadOrCallThePageBinds) {
    const std::pair<std::string, std::string> cases[] = {
        {"String(window.tessrinPageValue1 || '')", "window.tessrinPageValue1"},
        {"String( window.a.b||'' );", "window.a.b"},
        {"String(window.tessrinPrepareValues ? window.tessrinPrepareValues() : '')",
         "window.tessrinPrepareValues()"},
        {"window.tessrinLocation && window.tessrinLocation(", "window.tessrinLocation("},
        {"window.f && window.f(); 'none'", "window.f(); 'none'"},
        // Not guards: a different name on each side, or something other than an empty text.
        {"window.f && window.g(", "window.f && window.g("},
        {"String(window.a ? window.b() : '')", "String(window.a ? window.b() : '')"},
        {"String(window.a || 'x')", "String(window.a || 'x')"},
        {"document.readyState", "document.readyState"},
    };
    for (const auto& [script, plain] : cases) {
        EXPECT_EQ(Unguarded(script), plain) << script;
    }
}

// Every page script the app runs has something on the portal's pages to answer it.
TEST(PortalExchangePagesTest, EveryPageScriptOfTheAppIsAnsweredByThePortalsPages) {
    const PortalTexts texts = PortalTexts::FromBuild();
    const PortalLinks links(texts, "http://127.0.0.1:1/portal/");
    const PortalPages pages(texts, links);
    std::set<std::string> bound;
    for (const auto& binding : pages.Bindings({})) {
        bound.insert(binding.textName);
    }
    for (const char* name :
         {"PageCallbackScriptPrefix", "RestoreScriptPrefix", "LocationScriptPrefix", "LocationFallbackScript",
          "VersionInfoScript", "PageValueScript1", "PageValueScript2", "PageValueScript3", "ScanTargetScript",
          "HandOverValueScript", "ScannerTypeScript"}) {
        EXPECT_TRUE(bound.contains(name)) << name;
    }
    const auto script = pages.StartPage({{"update", "optional"}, {"value1", "first"}});
    EXPECT_NE(script.find(R"(["window.tessrinVersionInfo",false,"tessrin)"), std::string::npos);
    EXPECT_NE(script.find(R"(["window.tessrinPageValue1",false,"first"])"), std::string::npos);
}

}  // namespace
}  // namespace Tessrin::Tools
