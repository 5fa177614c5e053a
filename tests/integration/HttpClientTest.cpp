#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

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
