// The container's location upload against a loopback location service: the stored page value goes
// decrypted when it decrypts, and as it is stored when it does not (or when nothing is stored).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "services/ApiService.h"
#include "services/AppSecrets.h"
#include "services/CryptoHelper.h"
#include "services/UserDefaultsHelper.h"
#include "shell/AppDelegate.h"
#include "tests/integration/LoopbackServer.h"
#include "tests/support/CryptoVectors.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS {
namespace {

using Testing::LoopbackServer;
using Views::TessrinWkController;

class LocationUploadTest : public ::testing::Test {
protected:
    LocationUploadTest() {
        AppSecrets::Override(AppSecrets::kDecryptionPassword, "upload-test-password");
        AppSecrets::Override(AppSecrets::kLocationClientValue1, "client-one");
        Texts::LocationMatchUrl1 = location.Url("/env1/");
        Texts::LocationTokenUrl1 = location.Url("/loc1/token");
        Texts::LocationUploadUrl1 = location.Url("/loc1/upload");
        location.Reply("/loc1/token", 200, R"({"access_token":"loc-token"})");
        location.Reply("/loc1/upload", 200, "{}");
        AppDelegate::BaseUrl = Texts::LocationMatchUrl1;
    }

    // The value of the one upload made since the last call.
    std::string UploadedValue() {
        const auto uploads = location.RequestsTo("/loc1/upload");
        EXPECT_EQ(uploads.size(), seen + 1);
        if (uploads.size() != seen + 1) {
            return "<no upload>";
        }
        ++seen;
        const std::string& body = uploads.back().body;
        const std::string none = ApiService::LocationBody("", "52.5", "13.25");
        EXPECT_TRUE(body.starts_with(Texts::LocationBodyPart1)) << body;
        // The body is the empty value's body with the value (JSON-escaped) after the first part.
        return body.substr(Texts::LocationBodyPart1.size(), body.size() - none.size());
    }

    Platform::Sim::SimWorld world;
    LoopbackServer location;
    std::size_t seen = 0;
};

TEST_F(LocationUploadTest, TheStoredValueGoesDecryptedOrElseAsItIsStored) {
    // Stored under another password by the openssl command line: it does not decrypt here.
    const auto vectors = TestSupport::ReadCryptoVectors("user-pair.tsv");
    ASSERT_FALSE(vectors.empty());
    ASSERT_EQ(vectors.front().size(), 5u);
    const std::string otherPassword = vectors.front()[1];
    const std::string encrypted =
        CryptoHelper::Encrypt("identity-7", UserDefaultsHelper::DecryptionPassword());
    const struct {
        const char* what;
        std::string stored;
        std::string sent;
    } cases[] = {
        {"decrypts", encrypted, "identity-7"},
        {"stored under another password", otherPassword, otherPassword},
        {"cut short", encrypted.substr(0, encrypted.size() / 2), encrypted.substr(0, encrypted.size() / 2)},
        {"in clear", "identity-in-clear", "identity-in-clear"},
        {"nothing stored", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaultsHelper::SaveString(c.stored, PushRegistrationManager::EncryptedValueKey());
        const auto upload = TessrinWkController::UploadLocationAsync({52.5, 13.25});
        world.RunUntilIdle();
        ASSERT_TRUE(upload.IsCompleted());
        EXPECT_EQ(UploadedValue(), c.sent);
    }
}

}  // namespace
}  // namespace Tessrin::IOS
