// zxing-cpp and zbar stay out of the process until the first read. These tests have their own program,
// which links neither: the unit tests link zxing-cpp's writer for their pictures.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Error.h"
#include "platform/media/CodeReader.h"
#include "platform/media/CodeReaderLibrary.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/ProcessMaps.h"

namespace {

Platform::VideoFrame BlankFrame() {
    return {64, 48, std::vector<std::uint8_t>(64 * 48, 255)};
}

std::string LoadError(const std::string& path) {
    try {
        const Platform::CodeReaderLibrary library(path);
    } catch (const Platform::Error& e) {
        return e.Message();
    }
    return "loaded";
}

TEST(CodeReaderLibraryTest, LoadsTheReadersOnTheFirstRead) {
    // The module is loaded once per process: the test needs one where nothing has read yet.
    if (TestSupport::RanInOwnProcess()) {
        return;
    }
    for (const char* library : {"libZXing", "libzbar", "libtessrin_codereader"}) {
        ASSERT_FALSE(TestSupport::Mapped(library))
            << library << " is in the process before anything read a code";
    }

    EXPECT_TRUE(Platform::CodeReader::Read(BlankFrame()).empty());

    for (const char* library : {"libZXing", "libzbar", "libtessrin_codereader"}) {
        EXPECT_TRUE(TestSupport::Mapped(library)) << library << " is not in the process after a read";
    }
}

// Loaded, the module and the libraries it brings stay in their own scope: in the global one their
// symbols would be looked up by everything the process loads after them, and could stand in for others.
TEST(CodeReaderLibraryTest, TheModulesSymbolsStayOutOfTheGlobalScope) {
    EXPECT_FALSE(Platform::CodeReader::SupportedFormats().empty());
    ASSERT_TRUE(TestSupport::Mapped("libtessrin_codereader"));
    ASSERT_TRUE(TestSupport::Mapped("libzbar"));
    for (const char* symbol : {Platform::kCodeReaderEntryPoint, "zbar_image_scanner_create"}) {
        EXPECT_EQ(::dlsym(RTLD_DEFAULT, symbol), nullptr) << symbol << " is in the global scope";
    }
}

// The module knows no Error: an unknown format still comes out as one, as callers expect.
TEST(CodeReaderLibraryTest, UnknownFormatIsAnError) {
    EXPECT_THROW(Platform::CodeReader::Read(BlankFrame(), {"NoSuchFormat"}), Platform::Error);
    EXPECT_THROW(Platform::CodeReader::ReadZxing(BlankFrame(), {"NoSuchFormat"}, 0), Platform::Error);
}

TEST(CodeReaderLibraryTest, MissingModuleOrEntryPointIsAnError) {
    const std::string missing = "/nonexistent/libtessrin_codereader.so";
    EXPECT_NE(LoadError(missing).find(missing), std::string::npos) << LoadError(missing);
    // A library that loads but is not the module.
    EXPECT_NE(LoadError("libm.so.6").find(Platform::kCodeReaderEntryPoint), std::string::npos)
        << LoadError("libm.so.6");
}

// Frames are read on worker threads: the first reads may come at once, and load the module once.
TEST(CodeReaderLibraryTest, ThreadsReadingFirstAtOnceShareOneLoad) {
    // The module is loaded once per process: the test needs one where nothing has read yet.
    if (TestSupport::RanInOwnProcess()) {
        return;
    }
    constexpr int kThreads = 8;
    std::atomic<int> waiting = kThreads;
    std::vector<const Platform::CodeReaderLibrary*> loaded(kThreads);
    std::vector<std::size_t> formats(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting > 0) {
                std::this_thread::yield();
            }
            formats[i] = Platform::CodeReader::SupportedFormats().size();
            loaded[i] = &Platform::CodeReaderLibrary::Get();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(loaded[i], loaded[0]);
        EXPECT_EQ(formats[i], formats[0]);
        EXPECT_GT(formats[i], 0u);
    }
}

}  // namespace
