// The download branch's naming: which URL is fetched and which plain file name it is stored as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/TextUtil.h"
#include "resources/Texts.h"
#include "services/FileLogger.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS {
namespace {

using Views::TessrinWkController;

const std::string kBase = "http://127.0.0.1:18080";
const std::string kPortal = kBase + "/portal/";
const std::string kTimestamp = "20261217-101500";

TessrinWkController::DownloadTarget Name(const std::string& requestUrl, int environment = 0) {
    return TessrinWkController::NameDownload(requestUrl, Platform::TextUtil::ToLowerAscii(requestUrl),
                                             environment, kTimestamp);
}

std::string Encoded(const std::string& url) {
    std::string out;
    for (const unsigned char c : url) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

TEST(DownloadNamingTest, NamesFromThePathTheQueryAndTheClock) {
    const struct {
        const char* what;
        std::string url;
        std::string fileName;
        std::string extension;
        bool scripts;
    } cases[] = {
        {"file name of the path, lower-cased", kPortal + "files/Statement.PDF", "statement.pdf", ".pdf",
         false},
        {"no extension, URL ends with the chosen one: text after the last separator",
         kBase + Texts::StartPageHeaderPath + "/statement?as=.pdf", "_statement?as=.pdf", "", false},
        {"no extension, the text before the extension and its suffix",
         kPortal + "open?file=" + Texts::StartPageHeaderPath + "/letter.docx?v=2", "_letter.docx", "", false},
        {"a document marker appends the first extension",
         kPortal + "documents/download/open?file=" + Texts::StartPageHeaderPath + "/letter.docx?v=2",
         "_letter.pdf", "", false},
        {"an export is named by the clock", kPortal + "reports/export?range=q3&format=.csv",
         FileLogger::ApplyFormat(Texts::TimestampNameFormat, {kTimestamp}), "", false},
        {"an attachment is named by its query value",
         kPortal + "attachments/contract_v2.pdf?docname=signed.pdf", "contract-signed.pdf", ".pdf", true},
        {"an attachment without a first part gets the default name",
         kPortal + "attachments/_scan.pdf?a=1&amp;docname=x.pdf", "attachment-x.pdf", ".pdf", true},
        {"a hostile query value stays a plain name", kPortal + "attachments/x.pdf?docname=../../evil.sh",
         "x.pdf-.._.._evil.sh", ".pdf", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto target = Name(c.url);
        EXPECT_EQ(target.FileName, c.fileName);
        EXPECT_EQ(target.Url, c.url);
        EXPECT_EQ(target.Extension, c.extension);
        EXPECT_EQ(target.RunsQueryScripts, c.scripts);
    }
}

TEST(DownloadNamingTest, ConvertedDocumentsUseTheEnvironmentsConversionUrl) {
    const std::string url = kPortal + "files/Letter.DOC?x=1&y=2";
    for (const int environment : {0, 1, 2}) {
        SCOPED_TRACE(environment);
        const auto target = Name(url, environment);
        const std::string& format = environment == 2 ? Texts::ConvertUrlFormatEnv2 : Texts::ConvertUrlFormat;
        // The request URL is one query value: its own & and = cannot add parameters.
        EXPECT_EQ(target.Url, FileLogger::ApplyFormat(format, {Encoded(url)}));
        EXPECT_EQ(target.FileName, "letter.pdf");
    }
}

// The conversion service is another host: the document link's user information stays behind, and
// the console line that names the conversion URL carries none either.
TEST(DownloadNamingTest, TheConversionSourceCarriesNoUserInformation) {
    std::vector<std::string> console;
    Platform::Console::SetSink([&console](const std::string& line) { console.push_back(line); });
    const auto target = Name("http://user:secret@127.0.0.1:18080/portal/files/Letter.doc?x=1");
    Platform::Console::SetSink({});
    EXPECT_EQ(target.Url,
              FileLogger::ApplyFormat(Texts::ConvertUrlFormat, {Encoded(kPortal + "files/Letter.doc?x=1")}));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], Texts::DownloadUrlLogPrefix + target.Url);
    EXPECT_EQ(target.FileName, "letter.pdf");
}

TEST(DownloadNamingTest, UnknownKindsAndMissingQueryValuesFailTheBranch) {
    EXPECT_THROW(Name(kPortal + "files/readme.txt"), Platform::Error);
    EXPECT_THROW(Name(kPortal + "attachments/file.pdf?olddocname=1"), Platform::Error);
    EXPECT_THROW(Name("not a url .pdf"), Platform::Error);
}

}  // namespace
}  // namespace Tessrin::IOS
