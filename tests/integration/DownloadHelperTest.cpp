// Document transfers against a loopback server: the stored body, progress reports in order, the
// analytics events, cookies, failures that leave nothing behind, and two transfers at once.
#include "web/DownloadHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/WorkerPool.h"
#include "platform/net/HttpClient.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "services/AppVariant.h"
#include "services/FileLogger.h"
#include "tests/integration/LoopbackServer.h"

namespace Tessrin::IOS {
namespace {

namespace fs = std::filesystem;
using Testing::LoopbackServer;

// Fills the body with i * 31 % 251, so bytes 0, 1, 8 and 9 are 0, 31, 248 and 28. As 251 is prime
// the pattern repeats only every 251 bytes, which does not line up with the usual buffer sizes, so
// a lost, doubled or swapped block shows up in the comparison.
std::string Body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        body[i] = static_cast<char>(i * 31 % 251);
    }
    return body;
}

// A file that cannot be opened gives an empty string, so a missing download fails the comparison
// with its body.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts no app: the tests call DownloadHelper directly and supply the folder, the cookie text and
// the receiver that a caller would.
class DownloadHelperIntegrationTest : public ::testing::Test {
protected:
    // The folder is taken from the world, which is why the world must stay declared before it.
    DownloadHelperIntegrationTest() : folder(world.GetPaths().Documents()) { fs::create_directories(folder); }

    // Turns the simulated loop until the task is done, at most 10,000 times, then once more so
    // that reports and events still queued arrive before the caller looks at them.
    template <typename T>
    T Await(const Platform::Task<T>& task) {
        for (int i = 0; i < 10'000 && !task.IsCompleted(); ++i) {
            world.RunUntilIdle();
        }
        world.RunUntilIdle();
        return task.Result();
    }

    // The handler writes into the caller's vector by reference, so that vector has to outlive the
    // transfer.
    std::shared_ptr<DownloadProgressReceiver> Recorder(std::vector<DownloadProgress>& reports) {
        auto receiver = std::make_shared<DownloadProgressReceiver>();
        receiver->AddHandler([&reports](const DownloadProgress& progress) { reports.push_back(progress); });
        return receiver;
    }

    // Keeps the order in which the events were logged, so a test can compare the whole sequence at
    // once.
    std::vector<std::string> EventValues(const std::string& name, const std::string& parameter) {
        std::vector<std::string> values;
        for (const auto& event : world.Analytics().Events()) {
            if (event.name == name && event.parameters) {
                values.push_back(event.parameters->at(parameter));
            }
        }
        return values;
    }
    std::vector<std::string> Errors() { return EventValues(Texts::ErrorEvent, Texts::ErrorParameter); }
    std::vector<std::string> DownloadEvents() {
        return EventValues(Texts::DownloadEventName, Texts::EventValueParameter);
    }

    // Only what the tests put there: no temporary file is ever left behind.
    std::vector<std::string> FolderEntries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            // The manifest is the helper's own record and stays beside the downloads, so it is
            // left out. A temporary file is listed, which the tests on clean-up and on the app's
            // ending rely on.
            if (entry.path().filename() != DownloadHelper::kManifestName) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    Platform::Sim::SimWorld world;
    std::string folder;
    LoopbackServer server;
};

TEST_F(DownloadHelperIntegrationTest, StoresTheBodyReportsProgressInOrderAndLogsThreeEvents) {
    const std::string body = Body(10'000);
    server.Reply("/portal/doc.pdf", 200, body);
    std::vector<DownloadProgress> reports;
    const std::string url = server.Url("/portal/doc.pdf");

    const auto count =
        Await(DownloadHelper::DownloadAsync(url, "doc.pdf", Recorder(reports), folder, "sid=1; "));

    EXPECT_EQ(count, 10'000);
    EXPECT_EQ(Read(fs::path(folder) / "doc.pdf"), body);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"doc.pdf"});
    const std::string path = (fs::path(folder) / "doc.pdf").string();
    // The order is fixed: file name first, then the full path, then the size in bytes.
    EXPECT_EQ(DownloadEvents(), (std::vector<std::string>{Texts::DownloadFileNamePrefix + "doc.pdf",
                                                          Texts::DownloadPathPrefix + path,
                                                          Texts::DownloadSizePrefix + "10000"}));
    EXPECT_TRUE(Errors().empty());
    ASSERT_FALSE(reports.empty());
    // Equal neighbours are allowed, a step back is not. The last report must carry the full 10,000
    // bytes and count as complete.
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].Source(), url);
        if (i > 0) {
            EXPECT_GE(reports[i].BytesReceived(), reports[i - 1].BytesReceived());
        }
    }
    EXPECT_EQ(reports.back().BytesReceived(), 10'000);
    EXPECT_TRUE(reports.back().IsComplete());
    ASSERT_EQ(server.RequestsTo("/portal/doc.pdf").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/portal/doc.pdf")[0].Header("Cookie"),
              "sid=1;");  // the header's trailing space does not travel
    // These two are static and hold the values of the transfer started last, here the only one.
    EXPECT_EQ(DownloadHelper::SourceUrl, url);
    EXPECT_EQ(DownloadHelper::Folder, folder);
}

TEST_F(DownloadHelperIntegrationTest, ReplacesAnEarlierDownloadAndSendsNoEmptyCookie) {
    server.Reply("/old.pdf", 200, std::string(50'000, 'o'));
    server.Reply("/doc.pdf", 200, "new body");
    std::vector<DownloadProgress> reports;
    // The earlier body is far longer than its successor: 50,000 bytes against 8. A file that was
    // overwritten in place and not cut would still show the old tail.
    Await(DownloadHelper::DownloadAsync(server.Url("/old.pdf"), "doc.pdf", Recorder(reports), folder, ""));

    EXPECT_EQ(Await(DownloadHelper::DownloadAsync(server.Url("/doc.pdf"), "doc.pdf", Recorder(reports),
                                                  folder, "")),
              8);
    EXPECT_EQ(Read(fs::path(folder) / "doc.pdf"), "new body");
    EXPECT_EQ(server.RequestsTo("/doc.pdf")[0].Header("Cookie"), "<none>");
}

// A folder shared with the app's own files (as the data folder once was): a document named like one
// of them fails instead of replacing it, and the clean-up takes the downloads only.
TEST_F(DownloadHelperIntegrationTest, NeverReplacesOrRemovesAFileItDidNotDownload) {
    const std::string shared = world.GetPaths().LocalApplicationData();
    const std::string logPath = FileLogger::Log(AppVariant::Portal, "the day's first line");
    const std::string logName = fs::path(logPath).filename().string();
    std::ofstream(fs::path(shared) / "analytics.jsonl") << "{\"event\":\"launch\"}\n";
    const std::string logBefore = Read(logPath);
    server.Reply("/doc", 200, "downloaded");
    std::vector<DownloadProgress> reports;

    // Both names belong to files the helper has not recorded as its own, so each attempt must fail
    // and leave the file as it was.
    for (const auto& name : {logName, std::string("analytics.jsonl")}) {
        Await(DownloadHelper::DownloadAsync(server.Url("/doc"), name, Recorder(reports), shared, ""));
    }
    EXPECT_EQ(Read(logPath), logBefore);
    EXPECT_EQ(Read(fs::path(shared) / "analytics.jsonl"), "{\"event\":\"launch\"}\n");
    // One error event for each name already taken, whereas a request that fails logs two.
    EXPECT_EQ(Errors().size(), 2u);

    Await(DownloadHelper::DownloadAsync(server.Url("/doc"), "a.pdf", Recorder(reports), shared, ""));
    Await(DownloadHelper::DownloadAsync(server.Url("/doc"), "b.pdf", Recorder(reports), shared, ""));
    // Starting b.pdf has not removed a.pdf: clearing is a separate step, ClearFolder. The two
    // refused names are not recorded either, so the clean-up below will not touch those files.
    EXPECT_EQ(DownloadHelper::DownloadedNames(shared), (std::set<std::string>{"a.pdf", "b.pdf"}));
    DownloadHelper::ClearFolder(shared);
    EXPECT_FALSE(fs::exists(fs::path(shared) / "a.pdf"));
    EXPECT_FALSE(fs::exists(fs::path(shared) / "b.pdf"));
    EXPECT_TRUE(DownloadHelper::DownloadedNames(shared).empty());
    EXPECT_EQ(Read(logPath), logBefore);
    EXPECT_TRUE(fs::exists(fs::path(shared) / "analytics.jsonl"));
    EXPECT_TRUE(fs::is_directory(world.GetPaths().Documents()));
}

TEST_F(DownloadHelperIntegrationTest, FailedTransfersLeaveNoFileAndLogBothErrors) {
    server.Reply("/gone.pdf", 404, "not found page");
    // Two ways to fail: a server that answers with an error, and an address where no connection is
    // made at all.
    const std::string urls[] = {server.Url("/gone.pdf"), "http://127.0.0.1:1/unreachable.pdf"};
    for (const auto& url : urls) {
        std::vector<DownloadProgress> reports;
        // A failed transfer returns 0 and does not throw, so callers must check the count.
        EXPECT_EQ(Await(DownloadHelper::DownloadAsync(url, "doc.pdf", Recorder(reports), folder, "")), 0)
            << url;
    }
    EXPECT_TRUE(FolderEntries().empty());
    const auto errors = Errors();
    // Two events for each of the two failures. The first pair belongs to the 404, so errors[1] is
    // where the status code is looked for.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find(Texts::DownloadHandlerErrorSeparator + "doc.pdf"), std::string::npos);
    EXPECT_NE(errors[1].find(Texts::DownloadErrorSeparator + "doc.pdf"), std::string::npos);
    EXPECT_NE(errors[1].find("404"), std::string::npos);
    EXPECT_TRUE(DownloadEvents().empty());
    // The log line with the name and the folder is written for failed transfers too.
    const std::string log = Read(FileLogger::GetLogFilePath(AppVariant::Portal));
    EXPECT_NE(log.find(Texts::DownloadLogPrefix + "doc.pdf" + Texts::DownloadLogInfix + folder),
              std::string::npos);
}

TEST_F(DownloadHelperIntegrationTest, HostileNamesLandInsideTheFolder) {
    server.Reply("/x", 200, "payload");
    // A path that climbs two levels, an absolute path, a bare parent reference, a line break, and
    // a right-to-left override character that changes how a name is displayed.
    const std::string names[] = {"../../escape.pdf", "/tmp/abs.pdf", "..", "a\nb.pdf", "x\u202Efdp.sh"};
    for (const auto& name : names) {
        std::vector<DownloadProgress> reports;
        EXPECT_EQ(Await(DownloadHelper::DownloadAsync(server.Url("/x"), name, Recorder(reports), folder, "")),
                  7);
        // PathInFolder turns the raw name into the one actually used, so the test finds the file
        // without repeating that rule.
        EXPECT_TRUE(fs::exists(DownloadHelper::PathInFolder(folder, name))) << name;
    }
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path().parent_path() / "escape.pdf"));
    EXPECT_FALSE(fs::exists("/tmp/abs.pdf"));
    // Five names give five entries, so no two of them were reduced to the same file name.
    EXPECT_EQ(FolderEntries().size(), 5u);
}

TEST_F(DownloadHelperIntegrationTest, TwoTransfersAtOnceKeepTheirOwnNamesFoldersAndReceivers) {
    const std::string first = Body(300'000);
    server.Reply("/first.pdf", 200, first);
    server.Reply("/second.pdf", 200, "second");
    const std::string otherFolder = folder + "/other";
    fs::create_directories(otherFolder);
    std::vector<DownloadProgress> firstReports;
    std::vector<DownloadProgress> secondReports;

    // With the workers held, both transfers are started before either does its work. The static
    // SourceUrl and Folder then hold the second one's values, so the first must work from its own
    // copies.
    world.HoldWorkers(true);
    const auto a = DownloadHelper::DownloadAsync(server.Url("/first.pdf"), "first.pdf",
                                                 Recorder(firstReports), folder, "");
    const auto b = DownloadHelper::DownloadAsync(server.Url("/second.pdf"), "second.pdf",
                                                 Recorder(secondReports), otherFolder, "");
    world.HoldWorkers(false);

    // Awaiting the first turns the world for both, so the second may well be finished before it is
    // awaited.
    EXPECT_EQ(Await(a), 300'000);
    EXPECT_EQ(Await(b), 6);
    EXPECT_EQ(Read(fs::path(folder) / "first.pdf"), first);
    EXPECT_EQ(Read(fs::path(otherFolder) / "second.pdf"), "second");
    for (const auto& report : firstReports) {
        EXPECT_EQ(report.Source(), server.Url("/first.pdf"));
    }
    for (const auto& report : secondReports) {
        EXPECT_EQ(report.Source(), server.Url("/second.pdf"));
    }
    EXPECT_EQ(firstReports.back().BytesReceived(), 300'000);
}

// The app ending during a transfer: the desktop backend stops its worker pool, whose running work is
// told to stop, and its main loop never turns again, so nothing after the transfer's await runs. The
// transfer must end at once and take its temporary file with it on the worker. Here the transfer's
// worker work runs on the desktop backend's own pool, without a display.
TEST_F(DownloadHelperIntegrationTest, TheAppEndingMidTransferEndsItAndLeavesNoTemporaryFile) {
    // The server sends the first 64 KiB and keeps the other half until Release, so the transfer is
    // sure to be unfinished when the pool stops.
    server.Hold("/slow.pdf", std::string(64 * 1024, 'd'), std::string(64 * 1024, 'd'));
    world.HoldWorkers(true);
    const auto transfer = DownloadHelper::TransferAsync(
        server.Url("/slow.pdf"), "slow.pdf", std::make_shared<DownloadProgressReceiver>(), folder, "");
    world.RunUntilIdle();
    // Exactly one piece of work is waiting, so RunOneWorker on the pool can only pick up this
    // transfer.
    ASSERT_EQ(world.PendingWorkers(), 1u);
    Platform::Desktop::WorkerPool pool(1);
    pool.Run([this] { world.RunOneWorker(); });
    const auto started = std::chrono::steady_clock::now();
    // Waits until the temporary file exists and has content; stopping earlier could end the work
    // before it had anything to remove.
    while (FolderEntries().empty() || fs::file_size(fs::path(folder) / FolderEntries().front()) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "no transfer";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The pool stops as the backend goes; a transfer that ignored it would hold the stop until the
    // server sends the rest, which it does only after the wait below.
    auto stopping = std::async(std::launch::async, [&pool] { pool.Stop(); });
    const bool stoppedAtOnce = stopping.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    server.Release();
    // Comes after Release, so that even a transfer that ignored the stop can finish. It also
    // ensures that the other thread has let go of the pool before the pool is destroyed.
    stopping.get();
    EXPECT_TRUE(stoppedAtOnce) << "the transfer held up the end";
    // The message is built only if the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(FolderEntries().empty()) << "left behind: " << FolderEntries().front();

    // Had the app gone on, the transfer would count as cancelled, not failed.
    world.HoldWorkers(false);
    // The code after the transfer's await runs only now, as the world turns again.
    const auto outcome = Await(transfer);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_TRUE(Errors().empty());
}

// Downloads are limited by a stall, not by their length; back-end calls keep their total limit. The
// limits are shortened so the test takes seconds, with wide margins between them.
class DownloadLimitsTest : public DownloadHelperIntegrationTest {
protected:
    DownloadLimitsTest() {
        Platform::HttpClient::SetDefaultTimeout(std::chrono::milliseconds(1000));
        DownloadHelper::StallLimit = std::chrono::seconds(3);
    }
    // The default timeout is shared by the whole process, so it is set back to 100 seconds for the
    // tests that follow.
    ~DownloadLimitsTest() override { Platform::HttpClient::SetDefaultTimeout(std::chrono::seconds(100)); }
};

TEST_F(DownloadLimitsTest, ASlowTransferThatKeepsMovingOutlastsTheTotalLimit) {
    // About 2.4 seconds in all, a piece every 0.3 seconds.
    const std::vector<std::string> pieces(9, std::string(1000, 's'));
    server.ReplyInPieces("/slow.pdf", pieces, std::chrono::milliseconds(300));
    std::vector<DownloadProgress> reports;

    EXPECT_EQ(Await(DownloadHelper::DownloadAsync(server.Url("/slow.pdf"), "slow.pdf", Recorder(reports),
                                                  folder, "")),
              9000);
    EXPECT_EQ(Read(fs::path(folder) / "slow.pdf"), std::string(9000, 's'));
    EXPECT_TRUE(Errors().empty());
    // A back-end call on the same reply still ends at its total limit.
    EXPECT_THROW(Platform::HttpClient().GetString(server.Url("/slow.pdf")), Platform::Error);
}

TEST_F(DownloadLimitsTest, AStalledTransferEndsAsAFailureAndLeavesNoFile) {
    // After the first 1,000 bytes nothing more arrives, so the transfer has started and stored
    // something before it stalls.
    server.Hold("/stalled.pdf", std::string(1000, 'h'), std::string(1000, 'h'));
    std::vector<DownloadProgress> reports;

    EXPECT_EQ(Await(DownloadHelper::DownloadAsync(server.Url("/stalled.pdf"), "stalled.pdf",
                                                  Recorder(reports), folder, "")),
              0);
    EXPECT_TRUE(FolderEntries().empty());
    const auto errors = Errors();
    // A stall is reported like any other failed request, with two events.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find(Texts::DownloadErrorSeparator + "stalled.pdf"), std::string::npos);
    // Released only after the checks, so the end of the transfer cannot have come from the server
    // sending the rest.
    server.Release();
}

}  // namespace
}  // namespace Tessrin::IOS
