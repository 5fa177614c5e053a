// The text post request against a loopback server: body and headers go out as given, only a 200 reply
// gives its text, and a URL that is not HTTP fails before anything is sent.
#include <gtest/gtest.h>

#include "platform/core/Error.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "tests/integration/LoopbackServer.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS {
namespace {

using Testing::LoopbackServer;
using Views::TessrinWkController;

class PostTextTest : public ::testing::Test {
protected:
    Platform::Sim::SimWorld world;
    LoopbackServer server;
};

TEST_F(PostTextTest, AnOkReplyGivesItsTextAndTheBodyGoesOutAsAForm) {
    server.Reply("/text", 200, "r\u00e9ponse");
    EXPECT_EQ(TessrinWkController::PostText(server.Url("/text"), "a=1&b=\u00e4"), "r\u00e9ponse");
    const auto requests = server.RequestsTo("/text");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, Texts::PostMethod);
    EXPECT_EQ(requests[0].body, "a=1&b=\u00e4");
    EXPECT_EQ(requests[0].Header("Content-Type"), Texts::FormPostContentType);
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(std::string("a=1&b=\u00e4").size()));
}

TEST_F(PostTextTest, AnEmptyOkReplyIsTheEmptyTextAndOtherStatusesGiveNone) {
    server.Reply("/empty", 200, "");
    server.Reply("/moved", 204, "");
    server.Reply("/gone", 404, "not here");
    EXPECT_EQ(TessrinWkController::PostText(server.Url("/empty"), "x"), "");
    EXPECT_EQ(TessrinWkController::PostText(server.Url("/moved"), "x"), std::nullopt);
    EXPECT_EQ(TessrinWkController::PostText(server.Url("/gone"), "x"), std::nullopt);
}

TEST_F(PostTextTest, ANonHttpUrlOrADeadServerFailsToTheCaller) {
    EXPECT_THROW(TessrinWkController::PostText("ftp://127.0.0.1/x", "x"), Platform::Error);
    EXPECT_THROW(TessrinWkController::PostText("http://127.0.0.1:1/x", "x"), Platform::Error);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace Tessrin::IOS
