#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/core/WorkerStop.h"
#include "platform/sim/SimWorld.h"
#include "services/ApiService.h"
#include "tests/integration/LoopbackServer.h"
#include "tests/integration/TestCertificates.h"

namespace Platform {
namespace {

using Tessrin::IOS::Testing::LoopbackServer;

class HttpClientTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        HttpClient::SetServerCertificateValidationCallback(
            [this](const void*, const ServerCertificate& certificate, const std::vector<ServerCertificate>&,
                   SslPolicyErrors errors) {
                seen.push_back(errors);
                subjects.push_back(certificate.Subject);
                return answer;
            });
    }
    void TearDown() override { HttpClient::SetServerCertificateValidationCallback({}); }

    Tessrin::IOS::Testing::TestCertificates certificates;
    Sim::SimWorld world;
    std::vector<SslPolicyErrors> seen;
    std::vector<std::string> subjects;
    bool answer = true;
};

TEST_F(HttpClientTlsTest, TheCallbackSeesWhatTheTlsLayerFound) {
    LoopbackServer good(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    LoopbackServer other(certificates.OtherHostCertificate(), certificates.OtherHostKey());
    good.Reply("/", 200, "fine");
    other.Reply("/", 200, "fine");

    HttpClient trusting;
    trusting.SetCaFile(certificates.CaFile());
    EXPECT_EQ(trusting.GetString(good.Url("/")), "fine");
    EXPECT_THROW(trusting.GetString(other.Url("/")), Error);
    EXPECT_THROW(HttpClient().GetString(good.Url("/")), Error) << "the test CA is not a system CA";

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], SslPolicyErrors::None);
    EXPECT_EQ(seen[1], SslPolicyErrors::RemoteCertificateNameMismatch);
    EXPECT_EQ(seen[2], SslPolicyErrors::RemoteCertificateChainErrors);
    EXPECT_NE(subjects[0].find("127.0.0.1"), std::string::npos);
    EXPECT_TRUE(other.Requests().empty());
}

TEST_F(HttpClientTlsTest, ACallbackCanRefuseButNeverAcceptWhatTheTlsLayerRefused) {
    LoopbackServer good(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    LoopbackServer other(certificates.OtherHostCertificate(), certificates.OtherHostKey());
    HttpClient client;
    client.SetCaFile(certificates.CaFile());

    answer = false;
    try {
        client.GetString(good.Url("/"));
        ADD_FAILURE() << "a refused certificate let the request through";
    } catch (const Error& error) {
        EXPECT_EQ(error.TypeName(), "AuthenticationException");
    }
    answer = true;
    EXPECT_THROW(client.GetString(other.Url("/")), Error);
    EXPECT_TRUE(good.Requests().empty());
    EXPECT_TRUE(other.Requests().empty());
}

TEST(ApiServiceValidation, AcceptsExactlyWithoutPolicyErrors) {
    const SslPolicyErrors cases[] = {
        SslPolicyErrors::RemoteCertificateNotAvailable, SslPolicyErrors::RemoteCertificateNameMismatch,
        SslPolicyErrors::RemoteCertificateChainErrors,
        SslPolicyErrors::RemoteCertificateNameMismatch | SslPolicyErrors::RemoteCertificateChainErrors};
    EXPECT_TRUE(Tessrin::IOS::ApiService::ValidateServerCertificate(nullptr, {}, {}, SslPolicyErrors::None));
    for (const auto errors : cases) {
        EXPECT_FALSE(Tessrin::IOS::ApiService::ValidateServerCertificate(nullptr, {}, {}, errors));
    }
}

TEST(HttpClientTest, UploadCompletionReportsReplyFailureAndCancellation) {
    Sim::SimWorld world;
    LoopbackServer server;
    server.Reply("/ok", 200, "reply text");
    server.Reply("/bad", 503, "");

    std::vector<UploadCompletedArgs> outcomes;
    HttpClient client;
    client.UploadCompleted().Add([&](const UploadCompletedArgs& args) { outcomes.push_back(args); });
    const auto ok = client.UploadStringAsync(server.Url("/ok"), "POST", "{}");
    const auto bad = client.UploadStringAsync(server.Url("/bad"), "POST", "{}");
    world.RunUntilIdle();

    HttpClient cancelled;
    cancelled.UploadCompleted().Add([&](const UploadCompletedArgs& args) { outcomes.push_back(args); });
    const auto never = cancelled.UploadStringAsync(server.Url("/ok"), "POST", "{}");
    cancelled.CancelAsync();
    world.RunUntilIdle();

    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].Result, "reply text");
    EXPECT_FALSE(outcomes[0].Failure);
    EXPECT_TRUE(outcomes[1].Failure.has_value());
    EXPECT_FALSE(outcomes[1].Cancelled);
    EXPECT_TRUE(outcomes[2].Cancelled);
    EXPECT_EQ(ok.Result().Result, "reply text");
    EXPECT_EQ(server.RequestsTo("/ok").size(), 1u);
}

// A transfer on a worker whose pool is stopping ends as cancelled, however long the server would hold
// it: the process is going.
TEST(HttpClientTest, ATransferOnAStoppingWorkerEndsAsCancelled) {
    LoopbackServer server;
    server.Hold("/held", "first part", "rest");
    std::stop_source pool;
    std::atomic<bool> ended{false};
    std::string failure = "still running";
    std::jthread worker([&] {
        Platform::WorkerStop::Attach(pool.get_token());
        try {
            HttpClient().Send(HttpRequest{.Url = server.Url("/held")});
            failure = "no failure";
        } catch (const Error& error) {
            failure = error.TypeName();
        }
        ended = true;
    });
    while (server.RequestsTo("/held").empty()) {
        std::this_thread::yield();
    }
    pool.request_stop();
    // Bounded: a transfer that does not see the stop ends when the server lets it go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    server.Release();
    worker.join();
    EXPECT_EQ(failure, "OperationCanceledException");
}

// A token endpoint that answers 307 to a plain-http address must not get its secret body resent there.
class HttpClientRedirectTest : public ::testing::Test {
protected:
    HttpClientRedirectTest() : secure(certificates.LoopbackCertificate(), certificates.LoopbackKey()) {
        HttpClient::SetDefaultCaFile(certificates.CaFile());
        secure.Reply("/target", 200, "same-origin reply");
        plain.Reply("/target", 200, "{\"access_token\":\"from-plain-http\"}");
        other.Reply("/target", 200, "other-origin reply");
    }
    // The test's authority is trusted for this test only.
    ~HttpClientRedirectTest() override { HttpClient::SetDefaultCaFile(""); }

    HttpRequest SecretPost(const std::string& url) const {
        HttpRequest request;
        request.Method = "POST";
        request.Url = url;
        request.Body = "client_secret=s3cr3t";
        request.Headers = {{"Authorization", "Bearer abc"}, {"Cookie", "session=xyz"}};
        return request;
    }

    static std::string FailureType(const std::function<void()>& transfer) {
        try {
            transfer();
        } catch (const Error& error) {
            return error.TypeName();
        }
        return "no failure";
    }

    Tessrin::IOS::Testing::TestCertificates certificates;
    LoopbackServer secure;
    LoopbackServer plain;
    LoopbackServer other;
};

TEST_F(HttpClientRedirectTest, ANewClientFollowsNoRedirect) {
    for (const int status : {301, 302, 303, 307, 308}) {
        secure.Redirect("/start", status, plain.Url("/target"));
        const HttpClient client;
        const HttpResponse response = client.Send(SecretPost(secure.Url("/start")));
        EXPECT_EQ(response.StatusCode, status);
        EXPECT_EQ(FailureType([&] { client.UploadString(secure.Url("/start"), "POST", "secret"); }),
                  "WebException");
        EXPECT_EQ(FailureType([&] { client.GetString(secure.Url("/start")); }), "WebException");
    }
    EXPECT_TRUE(plain.Requests().empty());
}

TEST_F(HttpClientRedirectTest, SameOriginFollowsWithinTheOriginOnly) {
    HttpClient client;
    client.SetRedirectPolicy(RedirectPolicy::SameOrigin);

    secure.Redirect("/start", 307, secure.Url("/target"));
    std::string streamed;
    HttpRequest download = SecretPost(secure.Url("/start"));
    download.BodySink = [&](std::string_view chunk) { streamed.append(chunk); };
    EXPECT_EQ(client.Send(download).StatusCode, 200);
    EXPECT_EQ(streamed, "same-origin reply") << "a redirect's own body is not part of the download";
    const auto followed = secure.RequestsTo("/target");
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].method, "POST");
    EXPECT_EQ(followed[0].body, "client_secret=s3cr3t");
    EXPECT_EQ(followed[0].Header("Authorization"), "Bearer abc");

    secure.Redirect("/relative", 302, "/target");
    EXPECT_EQ(client.GetString(secure.Url("/relative")), "same-origin reply");

    // https to http (also on the same host), and to another port: refused, nothing sent there.
    const struct {
        LoopbackServer& from;
        std::string to;
    } elsewhere[] = {{secure, plain.Url("/target")}, {plain, other.Url("/target")}};
    for (const auto& c : elsewhere) {
        c.from.Redirect("/away", 307, c.to);
        EXPECT_EQ(FailureType([&] { client.Send(SecretPost(c.from.Url("/away"))); }), "WebException") << c.to;
        EXPECT_EQ(FailureType([&] { client.GetString(c.from.Url("/away")); }), "WebException") << c.to;
    }
    EXPECT_TRUE(plain.RequestsTo("/target").empty());
    EXPECT_TRUE(other.Requests().empty());
}

// The scheme is part of the origin: http on the TLS server's own port is another origin.
TEST_F(HttpClientRedirectTest, SameOriginRefusesPlainHttpOnTheSamePort) {
    HttpClient client;
    client.SetRedirectPolicy(RedirectPolicy::SameOrigin);
    const std::string plainSamePort = "http" + secure.Url("/target").substr(5);
    secure.Redirect("/downgrade", 302, plainSamePort);
    try {
        client.GetString(secure.Url("/downgrade"));
        ADD_FAILURE() << "followed to " << plainSamePort;
    } catch (const Error& error) {
        EXPECT_NE(error.Message().find("another origin"), std::string::npos) << error.Message();
    }
}

// Browser: https hops to other origins, each with only its own cookies and no credentials.
TEST_F(HttpClientRedirectTest, BrowserFollowsHttpsToAnotherOriginWithoutTheFirstOnesCredentials) {
    LoopbackServer storage(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    storage.Reply("/storage/doc.pdf", 200, "stored document");
    secure.Redirect("/portal/doc.pdf", 302, storage.Url("/storage/hop"));
    storage.Redirect("/storage/hop", 307, "/storage/doc.pdf");
    HttpClient client;
    client.SetRedirectPolicy(RedirectPolicy::Browser);
    client.SetHeader("Authorization", "Bearer client-wide");
    HttpRequest request;
    request.Url = secure.Url("/portal/doc.pdf");
    request.Headers = {{"Cookie", "portal=1"}, {"Authorization", "Bearer abc"}};
    std::vector<std::string> asked;
    request.CookiesForRedirect = [&](const std::string& url) {
        asked.push_back(url);
        return url.ends_with("/storage/doc.pdf") ? std::string("store=2") : std::string();
    };

    const HttpResponse response = client.Send(request);

    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Body, "stored document");
    EXPECT_EQ(secure.RequestsTo("/portal/doc.pdf")[0].Header("Cookie"), "portal=1");
    EXPECT_EQ(asked,
              (std::vector<std::string>{storage.Url("/storage/hop"), storage.Url("/storage/doc.pdf")}));
    const auto hop = storage.RequestsTo("/storage/hop");
    const auto last = storage.RequestsTo("/storage/doc.pdf");
    ASSERT_EQ(hop.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(hop[0].Header("Cookie"), "<none>");
    EXPECT_EQ(last[0].Header("Cookie"), "store=2");
    for (const auto& seen : {hop[0], last[0]}) {
        EXPECT_EQ(seen.Header("Authorization"), "<none>");
    }

    // Without a cookie source a hop to another origin carries no cookie at all.
    request.CookiesForRedirect = nullptr;
    EXPECT_EQ(client.Send(request).StatusCode, 200);
    EXPECT_EQ(storage.RequestsTo("/storage/doc.pdf").back().Header("Cookie"), "<none>");
}

// libcurl makes a URL's user information a Basic Authorization header: a hop whose Location holds one
// ("https://127.0.0.1:18443@other-host/x" among them) is refused under either policy, wherever it
// leads, and its server receives nothing.
TEST_F(HttpClientRedirectTest, AHopWithUserInformationIsRefusedAndItsServerGetsNothing) {
    LoopbackServer storage(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    storage.Reply("/storage/doc.pdf", 200, "stored document");
    const auto withUserInfo = [](std::string url, const std::string& userInfo) {
        return url.insert(url.find("//") + 2, userInfo + "@");
    };
    const std::string securePort = secure.Url("").substr(secure.Url("").rfind(':') + 1);
    const struct {
        RedirectPolicy policy;
        std::string location;
    } hops[] = {
        {RedirectPolicy::Browser, withUserInfo(storage.Url("/storage/doc.pdf"), "user:pw")},
        {RedirectPolicy::Browser, withUserInfo(storage.Url("/storage/doc.pdf"), "127.0.0.1:" + securePort)},
        {RedirectPolicy::Browser, withUserInfo(storage.Url("/storage/doc.pdf"), "user")},
        {RedirectPolicy::Browser, withUserInfo(storage.Url("/storage/doc.pdf"), ":pw")},
        // libcurl reads user information "evil.example\" here, as GLib does; a browser reads host
        // evil.example.
        {RedirectPolicy::Browser, withUserInfo(storage.Url("/storage/doc.pdf"), "evil.example\\")},
        {RedirectPolicy::Browser, withUserInfo(secure.Url("/target"), "user:pw")},
        {RedirectPolicy::SameOrigin, withUserInfo(secure.Url("/target"), "user:pw")},
    };
    for (const auto& hop : hops) {
        SCOPED_TRACE(hop.location);
        HttpClient client;
        client.SetRedirectPolicy(hop.policy);
        secure.Redirect("/portal/doc.pdf", 302, hop.location);
        EXPECT_EQ(FailureType([&] { client.GetString(secure.Url("/portal/doc.pdf")); }), "WebException");
    }
    EXPECT_TRUE(storage.Requests().empty()) << storage.Requests().front().Header("Authorization");
    EXPECT_TRUE(secure.RequestsTo("/target").empty())
        << secure.RequestsTo("/target").front().Header("Authorization");
    // The same hops without user information are followed.
    HttpClient client;
    client.SetRedirectPolicy(RedirectPolicy::Browser);
    secure.Redirect("/portal/doc.pdf", 302, storage.Url("/storage/doc.pdf"));
    EXPECT_EQ(client.GetString(secure.Url("/portal/doc.pdf")), "stored document");
    EXPECT_EQ(storage.RequestsTo("/storage/doc.pdf").at(0).Header("Authorization"), "<none>");
}

// The hop check reads the Location as the server sent it: a relative one after a first request with user
// information is followed on its origin (libcurl's resolved target repeats that user information, the
// server's Location does not); one that names user information itself is still refused.
TEST_F(HttpClientRedirectTest, ARelativeHopAfterAFirstRequestWithUserInformationIsFollowed) {
    const std::string origin = secure.Url("");  // https://127.0.0.1:PORT
    const std::string hostAndPort = origin.substr(origin.find("//") + 2);
    const std::string start = "https://u:p@" + hostAndPort + "/portal/doc.pdf";
    const std::vector<std::string> followed{"/target", "../target", "./../target?x=1",
                                            "//" + hostAndPort + "/target"};
    const std::vector<std::string> refused{"//user:pw@" + hostAndPort + "/target",
                                           "https://user:pw@" + hostAndPort + "/target"};
    for (const auto policy : {RedirectPolicy::SameOrigin, RedirectPolicy::Browser}) {
        for (const auto& location : followed) {
            SCOPED_TRACE(location);
            HttpClient client;
            client.SetRedirectPolicy(policy);
            secure.Redirect("/portal/doc.pdf", 302, location);
            EXPECT_EQ(client.GetString(start), "same-origin reply");
        }
        for (const auto& location : refused) {
            SCOPED_TRACE(location);
            HttpClient client;
            client.SetRedirectPolicy(policy);
            secure.Redirect("/portal/doc.pdf", 302, location);
            EXPECT_EQ(FailureType([&] { client.GetString(start); }), "WebException");
        }
    }
    EXPECT_EQ(secure.RequestsTo("/target").size(), 2 * followed.size());
}

TEST_F(HttpClientRedirectTest, BrowserNeverGoesFromHttpsToHttpNorCarriesABodyOrPlainHttpAway) {
    HttpClient client;
    client.SetRedirectPolicy(RedirectPolicy::Browser);
    LoopbackServer storage(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    storage.Reply("/target", 200, "storage reply");
    const std::string plainSamePort = "http" + secure.Url("/target").substr(5);
    const struct {
        LoopbackServer& from;
        std::string to;
        std::string method;
    } refused[] = {
        {secure, plain.Url("/target"), "GET"},     // https to http
        {secure, plainSamePort, "GET"},            // https to http on the same port
        {plain, other.Url("/target"), "GET"},      // plain http to another origin
        {secure, storage.Url("/target"), "POST"},  // a body to another origin (307 keeps it)
    };
    for (const auto& c : refused) {
        c.from.Redirect("/away", 307, c.to);
        HttpRequest request = SecretPost(c.from.Url("/away"));
        request.Method = c.method;
        if (c.method == "GET") {
            request.Body.clear();
        }
        EXPECT_EQ(FailureType([&] { client.Send(request); }), "WebException") << c.to;
    }
    EXPECT_TRUE(plain.RequestsTo("/target").empty());
    EXPECT_TRUE(other.Requests().empty());
    EXPECT_TRUE(storage.Requests().empty());

    // Ten redirects are followed, the eleventh is not.
    for (int i = 0; i < 11; ++i) {
        (i % 2 == 0 ? secure : storage)
            .Redirect("/hop" + std::to_string(i), 302,
                      (i % 2 == 0 ? storage : secure).Url("/hop" + std::to_string(i + 1)));
    }
    storage.Reply("/hop11", 200, "after eleven");
    secure.Reply("/hop10", 200, "after ten");
    EXPECT_EQ(client.GetString(secure.Url("/hop0")), "after ten");
    secure.Redirect("/hop10", 302, storage.Url("/hop11"));
    EXPECT_EQ(FailureType([&] { client.GetString(secure.Url("/hop0")); }), "WebException");
    EXPECT_TRUE(storage.RequestsTo("/hop11").empty());
}

// The https-to-http rule is about the hop being left, not the first URL: a chain that starts on plain
// http, goes to https elsewhere and then back to http stops at the downgrade.
TEST_F(HttpClientRedirectTest, BrowserRefusesADowngradeFromAnyHttpsHopOfTheChain) {
    HttpClient client;
    client.SetRedirectPolicy(RedirectPolicy::Browser);
    LoopbackServer storage(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    plain.Redirect("/start", 302, storage.Url("/hop"));
    storage.Redirect("/hop", 302, plain.Url("/target"));

    EXPECT_EQ(FailureType([&] { client.GetString(plain.Url("/start")); }), "WebException");
    EXPECT_EQ(storage.RequestsTo("/hop").size(), 1u);
    EXPECT_TRUE(plain.RequestsTo("/target").empty());
}

// Each hop's Cookie header is that hop's own: the cookies one origin got never go on to the next.
TEST_F(HttpClientRedirectTest, BrowserNeverCarriesOneHopsCookiesToTheNextOrigin) {
    LoopbackServer storage(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    LoopbackServer mirror(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    secure.Redirect("/portal/doc.pdf", 302, storage.Url("/storage/doc.pdf"));
    storage.Redirect("/storage/doc.pdf", 302, mirror.Url("/mirror/doc.pdf"));
    mirror.Reply("/mirror/doc.pdf", 200, "mirrored document");
    HttpClient client;
    client.SetRedirectPolicy(RedirectPolicy::Browser);
    HttpRequest request;
    request.Url = secure.Url("/portal/doc.pdf");
    request.Headers = {{"Cookie", "portal=1"}};
    request.CookiesForRedirect = [&](const std::string& url) {
        return url == storage.Url("/storage/doc.pdf") ? std::string("store=2") : std::string();
    };

    EXPECT_EQ(client.Send(request).Body, "mirrored document");
    ASSERT_EQ(storage.RequestsTo("/storage/doc.pdf").size(), 1u);
    EXPECT_EQ(storage.RequestsTo("/storage/doc.pdf")[0].Header("Cookie"), "store=2");
    ASSERT_EQ(mirror.RequestsTo("/mirror/doc.pdf").size(), 1u);
    EXPECT_EQ(mirror.RequestsTo("/mirror/doc.pdf")[0].Header("Cookie"), "<none>");
}

TEST_F(HttpClientRedirectTest, SameOriginGivesUpOnARedirectLoop) {
    HttpClient client;
    client.SetRedirectPolicy(RedirectPolicy::SameOrigin);
    secure.Redirect("/loop", 302, "/loop");
    EXPECT_EQ(FailureType([&] { client.GetString(secure.Url("/loop")); }), "WebException");
    EXPECT_LE(secure.RequestsTo("/loop").size(), 11u);
}

TEST(HttpClientTest, OnlyAbsoluteHttpUrlsAreRequested) {
    for (const std::string url : {"unconfigured", "ftp://127.0.0.1/x", "file:///etc/passwd", "", "http://"}) {
        try {
            HttpClient().GetString(url);
            ADD_FAILURE() << url;
        } catch (const Error& error) {
            EXPECT_EQ(error.TypeName(), "UriFormatException") << url;
        }
    }
}

}  // namespace
}  // namespace Platform
