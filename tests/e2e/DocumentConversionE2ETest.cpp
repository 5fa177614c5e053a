// A `.doc` link of the portal as the app on the desktop meets it: the portal converts the document and
// the viewer opens on the PDF it answers; a conversion that answers a web page is a failed download.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "resources/Texts.h"
#include "tests/e2e/AppRunFixture.h"
#include "tests/support/PdfReader.h"

namespace {

namespace fs = std::filesystem;
using E2E::Child;
using E2E::Patience;
using Tessrin::IOS::Texts;

class DocumentConversionE2ETest : public E2E::AppRunFixture {
protected:
    // The start page's link to the `.doc` sample, as the portal offers it.
    std::string DocLink() {
        httplib::Client client("127.0.0.1", LocalPortalPort());
        const auto page = client.Get(Texts::StartPagePath);
        if (!page || page->status != 200) {
            return "";
        }
        std::smatch match;
        static const std::regex link(R"re(href="([^"]*\.doc)")re");
        return std::regex_search(page->body, match, link) ? match[1].str() : "";
    }

    bool DocumentLogged(const std::string& value) const {
        for (const auto& event : AnalyticsEvents()) {
            if (event.value("event", "") == Texts::DocumentEventName && event["parameters"].is_object() &&
                event["parameters"].value(Texts::EventValueParameter, "") == value) {
                return true;
            }
        }
        return false;
    }

    // Runs the app on the link until the document event with the value is written; false when it never
    // is. The app is ended then: the viewer or the alert stays open until a user closes it.
    bool OpenUntilLogged(const std::string& link, const std::string& value) {
        Child app(
            {TESSRIN_APP_BINARY, "--backend=desktop", "--run-for", Patience::Argument(60), "--open", link},
            AppEnvironment(), (root / "app-output.txt").string());
        EXPECT_TRUE(app.Started());
        const auto deadline = std::chrono::steady_clock::now() + Patience::Of(60);
        while (!DocumentLogged(value)) {
            if (std::chrono::steady_clock::now() > deadline) {
                app.PrintStacks();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        app.Stop();
        return true;
    }

    fs::path Documents() const { return root / "data" / "tessrin" / "documents"; }
};

TEST_F(DocumentConversionE2ETest, TheStartPagesDocLinkOpensTheViewerOnAOnePagePdfNamingTheSource) {
    StartPortal();
    const std::string link = DocLink();
    ASSERT_FALSE(link.empty()) << "the start page offers no .doc link";

    ASSERT_TRUE(OpenUntilLogged(link, Texts::DocumentShownText)) << "the viewer did not open";
    EXPECT_FALSE(DocumentLogged(Texts::DocumentMissingText));
    const fs::path pdf = Documents() / "sample.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(TestSupport::PdfReader::Pages(pdf.string()), 1);
    const std::string text = TestSupport::PdfReader::Text(pdf.string());
    EXPECT_NE(text.find("sample.doc"), std::string::npos) << text;
}

TEST_F(DocumentConversionE2ETest, AConversionThatAnswersAWebPageIsAFailedDownload) {
    StartPortal();
    const std::string link = DocLink();
    ASSERT_FALSE(link.empty()) << "the start page offers no .doc link";
    // The conversion goes to a portal page instead: 200 and HTML, as a sign-in page would be.
    auto texts = nlohmann::json::parse(std::ifstream(TextsFile()));
    texts["ConvertUrlFormat"] =
        "http://127.0.0.1:" + std::to_string(LocalPortalPort()) + "/portal/signin?source={0}";
    std::ofstream(TextsFile()) << texts.dump();

    ASSERT_TRUE(OpenUntilLogged(link, Texts::DocumentMissingText)) << "no failure alert";
    EXPECT_FALSE(DocumentLogged(Texts::DocumentShownText)) << "the viewer opened on a web page";
    EXPECT_FALSE(fs::exists(Documents() / "sample.pdf"));
}

}  // namespace
