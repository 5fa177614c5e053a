// OpenSSL stays out of the process until the first crypto call or TLS transfer needs it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/net/TlsLibrary.h"
#include "services/CryptoHelper.h"

namespace {

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
}

void ExpectNoOpenSsl() {
    ASSERT_FALSE(Mapped("/libcrypto.so"))
        << "libcrypto is linked into the program instead of loaded on first use";
    ASSERT_FALSE(Mapped("/libssl.so")) << "libssl is linked into the program instead of loaded on first use";
}

TEST(OpenSslLoadingTest, LibcryptoLoadsAtTheFirstCryptoCallWithoutLibssl) {
    ExpectNoOpenSsl();

    // openssl dgst -sha512 -binary | base64
    EXPECT_EQ(Tessrin::IOS::CryptoHelper::HashSha512("abc"),
              "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==");
    EXPECT_TRUE(Mapped("/libcrypto.so"));
    EXPECT_FALSE(Mapped("/libssl.so"));
}

TEST(OpenSslLoadingTest, LibsslLoadsForTheCertificateCheck) {
    ExpectNoOpenSsl();

    const auto& tls = Platform::TlsLibrary::Get();

    EXPECT_NE(tls.ContextSetVerify, nullptr);
    EXPECT_TRUE(Mapped("/libssl.so"));
}

}  // namespace
