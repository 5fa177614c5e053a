/*
 * Runs the ApiService calls over real loopback connections and checks both what they return and
 * what the servers received. The portal side is a server with a test certificate, while the
 * location service is played by a plain one. A test scripts the replies, makes the call, lets the
 * simulated world run until idle so that queued work finishes, and then reads the recorded
 * requests. The CA file, the secret overrides and the location URLs are shared static state, so
 * they must be set before the call that uses them.
 */
#include "services/ApiService.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "services/AppSecrets.h"
#include "tests/integration/LoopbackServer.h"
#include "tests/integration/TestCertificates.h"

namespace Tessrin::IOS {
namespace {

using Testing::LoopbackServer;

constexpr const char* kTokenBody = "grant=integration-secret";

// Keeps successes and failures apart, so a test can also tell that neither operation was called:
// no replies and a failure count of 0.
class RecordingCallback : public ApiService::RegistrationCallback {
public:
    void Success(const std::string& reply) override { replies.push_back(reply); }
    void Failure() override { ++failures; }

    std::vector<std::string> replies;
    int failures = 0;
};

class ApiServiceTest : public ::testing::Test {
protected:
    // The CA file has to be set before the first request, or the client would reject the backend's
    // certificate. Two client values are enough for the three location rows, as the second serves
    // rows 2 and 3.
    ApiServiceTest() : backend(certificates.LoopbackCertificate(), certificates.LoopbackKey()) {
        Platform::HttpClient::SetDefaultCaFile(certificates.CaFile());
        AppSecrets::Override(AppSecrets::kTokenRequestBody, kTokenBody);
        AppSecrets::Override(AppSecrets::kLocationClientValue1, "client-one");
        AppSecrets::Override(AppSecrets::kLocationClientValue2, "client-two");
        baseUrl = backend.Url("");
    }
    // The test's authority is trusted for this test only.
    ~ApiServiceTest() override { Platform::HttpClient::SetDefaultCaFile(""); }

    // Left to the tests that need a working token; the others script their own reply for this
    // path.
    void ServeToken() {
        backend.Reply("/portal/api/token", 200, R"({"access_token":"tok-123","expires_in":60})");
    }

    // Points location row `row` (1 to 3) at the plain loopback server.
    std::string UseLocationRow(int row) {
        // Row 2, for example, matches on /env2/ but has its endpoints at /loc2/token and
        // /loc2/upload. With the paths unrelated, a request can reach the endpoints only through
        // the row's own URLs, not through one built from the base.
        const std::string prefix = "/loc" + std::to_string(row);
        // The arrays hold pointers, so the assignments below change the shared Texts strings
        // themselves. The index is row - 1, so a row outside 1 to 3 would read past the arrays.
        std::string* match[] = {&Texts::LocationMatchUrl1, &Texts::LocationMatchUrl2,
                                &Texts::LocationMatchUrl3};
        std::string* token[] = {&Texts::LocationTokenUrl1, &Texts::LocationTokenUrl2,
                                &Texts::LocationTokenUrl3};
        std::string* upload[] = {&Texts::LocationUploadUrl1, &Texts::LocationUploadUrl2,
                                 &Texts::LocationUploadUrl3};
        *match[row - 1] = location.Url("/env" + std::to_string(row) + "/");
        *token[row - 1] = location.Url(prefix + "/token");
        *upload[row - 1] = location.Url(prefix + "/upload");
        location.Reply(prefix + "/token", 200, R"({"access_token":"loc-token"})");
        location.Reply(prefix + "/upload", 200, "{}");
        // The match URL is returned for use as the base URL that selects this row.
        return *match[row - 1];
    }

    // Expects the task to end without a fault whatever the servers answer, so tests with bad
    // replies can use it too. A failed ASSERT leaves only this helper; the calling test carries
    // on.
    void SendLocation(const std::string& value, const std::string& base) {
        const auto task = ApiService::SendLocationAsync(value, "52.1", "4.3", base);
        world.RunUntilIdle();
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_FALSE(task.IsFaulted());
    }

    // Must stay declared before backend: members are built in declaration order, and backend's
    // constructor arguments come from this object.
    Testing::TestCertificates certificates;
    Platform::Sim::SimWorld world;
    LoopbackServer backend;
    LoopbackServer location;
    std::string baseUrl;
};

// A missing member, a null member, a body that is not JSON and a status of 500 all give the same
// empty string. The 500 row carries a good token, which shows that the status is checked as well
// as the body.
TEST_F(ApiServiceTest, GetTokenReadsTheTokenMemberOrGivesEmpty) {
    const struct {
        int status;
        std::string reply;
        std::string expected;
    } cases[] = {
        {200, R"({"access_token":"tok-123"})", "tok-123"},
        {200, R"({"other":"x"})", ""},
        {200, R"({"access_token":null})", ""},
        {200, "not json", ""},
        {500, R"({"access_token":"tok-123"})", ""},
    };
    for (const auto& c : cases) {
        // The path is the same in each round, so this reply has to replace the one before it.
        backend.Reply("/portal/api/token", c.status, c.reply);
        EXPECT_EQ(ApiService::GetToken(baseUrl), c.expected) << c.reply;
    }
    const auto requests = backend.RequestsTo("/portal/api/token");
    // Guards the indexing below. Each call sends the same request, so looking at the first is
    // enough.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, kTokenBody);
    EXPECT_EQ(requests[0].Header("Content-Type"), Texts::TokenRequestContentType);
}

TEST_F(ApiServiceTest, ATokenEndpointRedirectingElsewhereGetsNoSecretAndGivesNoToken) {
    // The target would hand out a usable token, so a followed redirect would show up twice: in the
    // returned value and in this server's request list.
    location.Reply("/stolen", 200, R"({"access_token":"from-plain-http"})");
    // Clients commonly turn a POST into a GET on 302, while 307 and 308 keep the method and body.
    // Following either of the latter would send the token body on to the other server.
    for (const int status : {302, 307, 308}) {
        backend.Redirect("/portal/api/token", status, location.Url("/stolen"));
        EXPECT_EQ(ApiService::GetToken(baseUrl), "") << status;
    }
    EXPECT_TRUE(location.Requests().empty());
}

TEST_F(ApiServiceTest, GetTokenSwallowsInvalidUrlsAndRefusedConnections) {
    EXPECT_EQ(ApiService::GetToken("not a url"), "");
    EXPECT_EQ(ApiService::GetToken(""), "");
    // Port 1 is expected to have no listener, so the connection is refused. Like the two malformed
    // URLs, this must give an empty string and not an exception.
    EXPECT_EQ(ApiService::GetToken("https://127.0.0.1:1/"), "");
}

TEST_F(ApiServiceTest, RegistrationWithoutATokenSendsNothing) {
    // The status is 200 but there is no access_token, so the token comes out empty and the
    // registration stops there. The task still completes, and the callback hears neither success
    // nor failure.
    backend.Reply("/portal/api/token", 200, R"({"expires_in":60})");
    auto callback = std::make_shared<RecordingCallback>();
    PushRegistration registration{"channel", "user", true, "tag"};
    const auto task = ApiService::SendRegistrationAsync(baseUrl, registration, callback);
    world.RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "");
    EXPECT_TRUE(backend.RequestsTo("/portal/api/registration").empty());
    EXPECT_TRUE(callback->replies.empty());
    EXPECT_EQ(callback->failures, 0);
}

TEST_F(ApiServiceTest, RegistrationCompletesAtOnceAndTheCallbackGetsTheReplyLater) {
    ServeToken();
    backend.Reply("/portal/api/registration", 200, "registered");
    auto callback = std::make_shared<RecordingCallback>();
    PushRegistration registration{"channel-7", std::nullopt, true, "tag"};

    const auto task = ApiService::SendRegistrationAsync(baseUrl, registration, callback);
    // Checked before the world runs: the task's completion says nothing about the upload, which is
    // still queued. Only the callback reports how that went.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "");
    // The missing user value is filled in on the caller's own object, before the call returns.
    EXPECT_EQ(registration.UserValue, Texts::DefaultRegistrationValue);
    EXPECT_TRUE(backend.RequestsTo("/portal/api/registration").empty()) << "the upload had not started yet";
    EXPECT_TRUE(callback->replies.empty());

    // Running the world performs the queued upload and then delivers the server's reply to the
    // callback.
    world.RunUntilIdle();
    EXPECT_EQ(callback->replies, std::vector<std::string>{"registered"});
    EXPECT_EQ(callback->failures, 0);
    const auto uploads = backend.RequestsTo("/portal/api/registration");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].method, Texts::PostMethod);
    EXPECT_EQ(uploads[0].Header("Authorization"), Texts::AuthorizationPrefix + "tok-123");
    EXPECT_EQ(uploads[0].Header("Content-Type"), Texts::ApiContentType);
    // Reading the body back into a PushRegistration checks the fields without depending on their
    // order or spacing in the JSON.
    const auto sent = nlohmann::json::parse(uploads[0].body).get<PushRegistration>();
    EXPECT_EQ(sent.ChannelId, "channel-7");
    EXPECT_EQ(sent.UserValue, Texts::DefaultRegistrationValue);
    EXPECT_TRUE(sent.Enabled);
}

TEST_F(ApiServiceTest, AFailedRegistrationUploadReachesTheFailureOperation) {
    ServeToken();
    backend.Reply("/portal/api/registration", 500, "broken");
    auto callback = std::make_shared<RecordingCallback>();
    PushRegistration registration{"channel", "user", false, "tag"};
    (void)ApiService::SendRegistrationAsync(baseUrl, registration, callback);
    world.RunUntilIdle();
    // A status of 500 counts as a failure exactly once, and its body is not passed on as a reply.
    EXPECT_EQ(callback->failures, 1);
    EXPECT_TRUE(callback->replies.empty());
    // A user value that is already present is left alone; only a missing one gets the default.
    EXPECT_EQ(registration.UserValue, "user");
}

// Unlike a registration, a pair is uploaded even when the token is empty, so the Authorization
// header holds nothing but its prefix.
TEST_F(ApiServiceTest, SendPairWithoutATokenStillUploadsWithThePrefixAlone) {
    backend.Reply("/portal/api/token", 200, "{}");
    backend.Reply("/portal/api/pair", 200, "ok");
    RegistrationPair pair{"first", ""};
    ApiService::SendPair(baseUrl, pair);
    // The empty second value is replaced in the caller's object before the world runs, and the
    // upload below carries the replacement.
    EXPECT_EQ(pair.Second, Texts::DefaultRegistrationValue);
    world.RunUntilIdle();
    const auto uploads = backend.RequestsTo("/portal/api/pair");
    ASSERT_EQ(uploads.size(), 1u);
    // The header value is trimmed on the wire.
    EXPECT_EQ(uploads[0].Header("Authorization") + " ", Texts::AuthorizationPrefix);
    const auto sent = nlohmann::json::parse(uploads[0].body).get<RegistrationPair>();
    EXPECT_EQ(sent.First, "first");
    EXPECT_EQ(sent.Second, Texts::DefaultRegistrationValue);
}

TEST_F(ApiServiceTest, LocationRowsPickTheirClientValueAndUrls) {
    const struct {
        int row;
        // Rows 2 and 3 share a client value, so only their URLs tell them apart.
        std::string client;
    } cases[] = {{1, "client-one"}, {2, "client-two"}, {3, "client-two"}};
    for (const auto& c : cases) {
        const std::string base = UseLocationRow(c.row);
        SendLocation("value", base);
        const std::string prefix = "/loc" + std::to_string(c.row);
        const auto tokens = location.RequestsTo(prefix + "/token");
        // Each row has paths of its own, so the count stays at one per row although the server
        // keeps its requests across the loop.
        ASSERT_EQ(tokens.size(), 1u) << "row " << c.row;
        EXPECT_EQ(tokens[0].body, Texts::LocationTokenBodyPrefix + c.client + Texts::LocationTokenBodySuffix);
        EXPECT_EQ(tokens[0].Header("Content-Type"), Texts::LocationTokenContentType);
        // The length must count the whole body, with prefix, client value and suffix together.
        EXPECT_EQ(tokens[0].Header("Content-Length"), std::to_string(tokens[0].body.size()));
        const auto uploads = location.RequestsTo(prefix + "/upload");
        ASSERT_EQ(uploads.size(), 1u) << "row " << c.row;
        EXPECT_EQ(uploads[0].Header(Texts::LocationAuthHeaderName), Texts::AuthorizationPrefix + "loc-token");
        EXPECT_EQ(uploads[0].Header("Content-Type"), Texts::ApiContentType);
    }
}

TEST_F(ApiServiceTest, AnUnknownOrMissingBaseUrlUsesTheFallbackAndSendsNothing) {
    UseLocationRow(1);
    // This URL is on the same server as row 1's match URL but has another path, so the host and
    // port alone do not select a row.
    SendLocation("value", location.Url("/elsewhere/"));
    SendLocation("value", "");
    EXPECT_TRUE(location.Requests().empty());
    // The fallback's token URL is a fixed text, not one of the row URLs, which is why the location
    // server sees no request.
    EXPECT_EQ(ApiService::LocationEnvironmentFor("").TokenUrl, Texts::LocationFallbackValue);
}

TEST_F(ApiServiceTest, ATokenReplyOtherThan200OrNotATokenRecordStopsBeforeTheUpload) {
    const struct {
        int status;
        // The 201 row has a good token, so only its status can stop it. Most of the 200 rows are
        // valid JSON of the wrong shape: null, a number, an array, a bare string, a boolean, or an
        // object whose token is a number.
        std::string reply;
    } cases[] = {{201, R"({"access_token":"loc-token"})"},
                 {500, "{}"},
                 {200, "null"},
                 {200, "garbage"},
                 {200, "5"},
                 {200, "[]"},
                 {200, R"("tok")"},
                 {200, "true"},
                 {200, R"({"access_token":5})"}};
    const std::string base = UseLocationRow(1);
    for (const auto& c : cases) {
        location.Reply("/loc1/token", c.status, c.reply);
        SendLocation("value", base);
    }
    // One token request per case, nine in all, proves that each run got as far as the token step.
    // The missing uploads are therefore due to the replies.
    EXPECT_EQ(location.RequestsTo("/loc1/token").size(), std::size(cases));
    EXPECT_TRUE(location.RequestsTo("/loc1/upload").empty());
}

TEST_F(ApiServiceTest, AHostileValueArrivesAsOneJsonString) {
    const std::string base = UseLocationRow(2);
    // The text tries to close its own string and add a second latitude. It also holds a backslash,
    // a line break, a tab, U+2028 and the control character 1, which must all survive the round
    // trip.
    const std::string hostile = "x\",\"latitude\":\"0\\\" \n\t\u2028</script>\x01";
    SendLocation(hostile, base);
    const auto uploads = location.RequestsTo("/loc2/upload");
    ASSERT_EQ(uploads.size(), 1u);
    const auto body = nlohmann::json::parse(uploads[0].body);
    // Exactly three members, with latitude still 52.1, show that the quotes in the value were
    // escaped and did not end the string.
    EXPECT_EQ(body.size(), 3u);
    EXPECT_EQ(body["value"], hostile);
    EXPECT_EQ(body["latitude"], "52.1");
    EXPECT_EQ(body["longitude"], "4.3");
}

TEST_F(ApiServiceTest, ACertificateForAnotherHostFailsTheRequestAndNothingIsUploaded) {
    LoopbackServer impostor(certificates.OtherHostCertificate(), certificates.OtherHostKey());
    // Both replies would succeed if the connection were accepted, so the empty results below can
    // come only from the refused certificate.
    impostor.Reply("/portal/api/token", 200, R"({"access_token":"stolen"})");
    impostor.Reply("/portal/api/registration", 200, "registered");
    const std::string impostorBase = impostor.Url("");

    EXPECT_EQ(ApiService::GetToken(impostorBase), "");
    auto callback = std::make_shared<RecordingCallback>();
    PushRegistration registration{"channel", "user", true, "tag"};
    (void)ApiService::SendRegistrationAsync(impostorBase, registration, callback);
    world.RunUntilIdle();

    // The handshake fails before any HTTP is sent, so the server has not recorded even the token
    // request.
    EXPECT_TRUE(impostor.Requests().empty());
    EXPECT_TRUE(callback->replies.empty());
    // The same client then gets a token from the proper backend, which rules out a broken CA setup
    // as the cause of the failures above.
    ServeToken();
    EXPECT_EQ(ApiService::GetToken(baseUrl), "tok-123") << "the trusted server still works";
}

TEST_F(ApiServiceTest, GetStringAsyncGivesTheBodyOrEmpty) {
    backend.Reply("/portal/page.txt", 200, "hello");
    backend.Reply("/portal/missing.txt", 404, "nope");
    // All three tasks are started before the world runs, and each must end with a result of its
    // own. The 404 drops its body, and the unusable URL gives an empty string instead of a fault.
    const auto found = ApiService::GetStringAsync(backend.Url("/portal/page.txt"));
    const auto missing = ApiService::GetStringAsync(backend.Url("/portal/missing.txt"));
    const auto invalid = ApiService::GetStringAsync("::");
    world.RunUntilIdle();
    EXPECT_EQ(found.Result(), "hello");
    EXPECT_EQ(missing.Result(), "");
    EXPECT_EQ(invalid.Result(), "");
}

}  // namespace
}  // namespace Tessrin::IOS
