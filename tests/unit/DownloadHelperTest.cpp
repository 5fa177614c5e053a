// Download file names stay plain names inside the folder; the clean-up and the file writers.
#include "web/DownloadHelper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/Error.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

namespace fs = std::filesystem;

class TemporaryFolder {
public:
    TemporaryFolder() : path_(fs::temp_directory_path() / ("download-test-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TemporaryFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DownloadHelperTest, HostileNamesBecomePlainNamesInsideTheFolder) {
    const TemporaryFolder folder;
    const std::string hostile[] = {
        "../../etc/passwd",
        "..",
        ".",
        "",
        "/absolute/path.pdf",
        "..\\..\\windows\\system.ini",
        "a/../../b.pdf",
        "report\n.pdf",
        std::string("nul\0byte.pdf", 12),
        "invoice\u202Efdp.exe",  // right-to-left override: shows as "invoiceexe.pdf"
        "\u2066hidden\u2069.pdf",
        ".bashrc",
        "   ..   ",
        std::string(500, 'a') + ".pdf",
        std::string(300, '.') + "/x",
        "\xff\xfe.pdf",
    };
    for (const auto& name : hostile) {
        const std::string plain = DownloadHelper::PlainFileName(name);
        SCOPED_TRACE(name);
        EXPECT_FALSE(plain.empty());
        EXPECT_EQ(plain.find('/'), std::string::npos);
        EXPECT_EQ(plain.find('\\'), std::string::npos);
        EXPECT_NE(plain.front(), '.');
        EXPECT_LE(plain.size(), DownloadHelper::kMaxFileNameBytes);
        for (const unsigned char c : plain) {
            EXPECT_GE(c, 0x20);
        }
        EXPECT_EQ(plain.find("\u202E"), std::string::npos);
        EXPECT_EQ(plain.find("\u2066"), std::string::npos);
        const fs::path path = DownloadHelper::PathInFolder(folder.Path().string(), name);
        EXPECT_EQ(path.parent_path(), folder.Path());
    }
}

TEST(DownloadHelperTest, PlainNamesStayAsTheyAre) {
    const struct {
        std::string name;
        std::string plain;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"Rechnung März 2026.pdf", "Rechnung März 2026.pdf"},
        {"export-20261217-101500.pdf", "export-20261217-101500.pdf"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"invoice\u202Efdp.exe", "invoicefdp.exe"},
        // Line and paragraph separators and format characters go like the control characters.
        {"line\u2028break\u2029.pdf", "linebreak.pdf"},
        {"soft\u00ADhyphen\u200Bzero\u2060joiner.pdf", "softhyphenzerojoiner.pdf"},
        {"\u0600\u06DD\uFFF9number.pdf", "number.pdf"},
        {"tag\U000E0041\U000E007F.pdf", "tag.pdf"},
        {"\u2028\u2029", "download"},
        {"..", "download"},
        {std::string(300, 'a') + ".pdf", std::string(DownloadHelper::kMaxFileNameBytes - 4, 'a') + ".pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DownloadHelper::PlainFileName(c.name), c.plain) << c.name;
    }
}

TEST(DownloadHelperTest, LongNamesAreNotCutInsideACharacter) {
    std::string name;
    for (int i = 0; i < 100; ++i) {
        name += "ä";
    }
    const std::string plain = DownloadHelper::PlainFileName(name + ".pdf");
    EXPECT_TRUE(plain.ends_with(".pdf"));
    EXPECT_EQ((plain.size() - 4) % 2, 0u);
}

// What the app did not download is never the clean-up's: the desktop's analytics file, the logs, a
// preferences file, anything a user put there. (Removing downloads is tested with real transfers.)
TEST(DownloadHelperTest, ClearFolderLeavesEveryFileItDidNotDownload) {
    const TemporaryFolder folder;
    const std::string logName = "2026-12-17" + Texts::LogFileNamePrefix + "Portal" + Texts::LogFileNameSuffix;
    const std::string names[] = {"analytics.jsonl", logName, "preferences.json", "one.pdf", "notes.txt"};
    for (const auto& name : names) {
        Write(folder.Path() / name, "kept");
    }
    fs::create_directories(folder.Path() / "sub");
    Write(folder.Path() / "sub" / "inner.pdf", "3");

    DownloadHelper::ClearFolder(folder.Path().string());

    for (const auto& name : names) {
        EXPECT_EQ(Read(folder.Path() / name), "kept") << name;
    }
    EXPECT_TRUE(fs::exists(folder.Path() / "sub" / "inner.pdf"));
    EXPECT_EQ(DownloadHelper::Folder, folder.Path().string());
}

// The folder's list is read back from disk: a line that is not a plain name never reaches a file
// outside the folder, nor one inside it under another name.
TEST(DownloadHelperTest, ClearFolderRemovesOnlyPlainListedNamesInsideTheFolder) {
    const TemporaryFolder base;
    const fs::path folder = base.Path() / "documents";
    fs::create_directories(folder / "sub");
    Write(base.Path() / "outside.txt", "kept");
    Write(folder / "sub" / "inner.pdf", "kept");
    Write(folder / "x", "kept");
    Write(folder / "listed.pdf", "downloaded");
    Write(folder / DownloadHelper::kManifestName, "../outside.txt\n" +
                                                      (base.Path() / "outside.txt").string() +
                                                      "\nsub/inner.pdf\n./x\nsub/../x\n"
                                                      "..\nlisted.pdf\n");

    DownloadHelper::ClearFolder(folder.string());

    EXPECT_EQ(Read(base.Path() / "outside.txt"), "kept");
    EXPECT_EQ(Read(folder / "sub" / "inner.pdf"), "kept");
    EXPECT_EQ(Read(folder / "x"), "kept");
    EXPECT_FALSE(fs::exists(folder / "listed.pdf"));
    EXPECT_FALSE(fs::exists(folder / DownloadHelper::kManifestName));
}

// A transfer's temporary file outlives an app that was killed during it; only names of exactly that
// shape go.
TEST(DownloadHelperTest, ClearFolderRemovesTemporaryFilesLeftByAnEndedApp) {
    const TemporaryFolder folder;
    const std::string left[] = {".download-a1B2c3", ".download-XXXXXX"};
    const std::string kept[] = {".download-a1B2c", ".download-a1B2c3d", ".download-a1B2-3", "download-a1B2c3",
                                ".downloaded-a1B2c"};
    for (const auto& name : left) {
        Write(folder.Path() / name, "part of a body");
    }
    for (const auto& name : kept) {
        Write(folder.Path() / name, "kept");
    }
    fs::create_directories(folder.Path() / ".download-dir123");

    DownloadHelper::ClearFolder(folder.Path().string());

    for (const auto& name : left) {
        EXPECT_FALSE(fs::exists(folder.Path() / name)) << name;
    }
    for (const auto& name : kept) {
        EXPECT_EQ(Read(folder.Path() / name), "kept") << name;
    }
    EXPECT_TRUE(fs::is_directory(folder.Path() / ".download-dir123"));
}

TEST(DownloadHelperTest, ClearFolderOnAMissingFolderThrows) {
    EXPECT_ANY_THROW(DownloadHelper::ClearFolder("/nonexistent/download/folder"));
}

TEST(DownloadHelperTest, WriteToFileReplacesAndAppendToFileAppends) {
    const TemporaryFolder folder;
    const auto path = (folder.Path() / "f.bin").string();
    DownloadHelper::WriteToFile(path, "a much longer old body");
    DownloadHelper::WriteToFile(path, "new");
    EXPECT_EQ(Read(path), "new");
    DownloadHelper::WriteToFile(path, "");
    EXPECT_EQ(Read(path), "new");
    DownloadHelper::AppendToFile(path, std::string("\0+", 2));
    EXPECT_EQ(Read(path), std::string("new\0+", 5));
}

TEST(DownloadHelperTest, NullReceiverFailsBeforeAnyRequest) {
    const auto task = DownloadHelper::DownloadAsync("http://127.0.0.1:1/x.pdf", "x.pdf", nullptr, "/tmp", "");
    ASSERT_TRUE(task.IsFaulted());
    try {
        task.Result();
    } catch (const Platform::Error& e) {
        EXPECT_EQ(e.TypeName(), "ArgumentNullException");
    }
    EXPECT_EQ(DownloadHelper::SourceUrl, "");
}

}  // namespace
}  // namespace Tessrin::IOS
