// OpenSSL stays out of the process until the first crypto call or TLS transfer needs it.
#include <gtest/gtest.h>

#include <string>

#include "platform/net/TlsLibrary.h"
#include "services/CryptoHelper.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/ProcessMaps.h"

namespace {

// Loaded once, a library stays: each test starts in a process of its own.
class OpenSslLoadingTest : public ::testing::Test {
protected:
    void SetUp() override { TESSRIN_IN_OWN_PROCESS(); }
};

void ExpectNoOpenSsl() {
    ASSERT_FALSE(TestSupport::Mapped("/libcrypto.so"))
        << "libcrypto is linked into the program instead of loaded on first use";
    ASSERT_FALSE(TestSupport::Mapped("/libssl.so"))
        << "libssl is linked into the program instead of loaded on first use";
}

TEST_F(OpenSslLoadingTest, LibcryptoLoadsAtTheFirstCryptoCallWithoutLibssl) {
    ExpectNoOpenSsl();

    // openssl dgst -sha512 -binary | base64
    EXPECT_EQ(Tessrin::IOS::CryptoHelper::HashSha512("abc"),
              "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==");
    EXPECT_TRUE(TestSupport::Mapped("/libcrypto.so"));
    EXPECT_FALSE(TestSupport::Mapped("/libssl.so"));
}

TEST_F(OpenSslLoadingTest, LibsslLoadsForTheCertificateCheck) {
    ExpectNoOpenSsl();

    const auto& tls = Platform::TlsLibrary::Get();

    EXPECT_NE(tls.ContextSetVerify, nullptr);
    EXPECT_TRUE(TestSupport::Mapped("/libssl.so"));
}

}  // namespace
