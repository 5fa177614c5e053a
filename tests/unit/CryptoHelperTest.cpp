#include "services/CryptoHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/Error.h"
#include "platform/foundation/Base64.h"
#include "tests/support/CryptoVectors.h"

namespace Tessrin::IOS {
namespace {

const std::string kPassword = "correct horse";

TEST(CryptoHelperTest, RoundTripsAndEachEncryptionIsFresh) {
    const std::string plains[] = {"x", "exactly sixteen!", "Grüße; \"quoted\" \u2028 end",
                                  std::string(1000, 'a')};
    for (const auto& plain : plains) {
        const std::string first = CryptoHelper::Encrypt(plain, kPassword);
        const std::string second = CryptoHelper::Encrypt(plain, kPassword);
        EXPECT_NE(first, second);
        EXPECT_EQ(CryptoHelper::Decrypt(first, kPassword), plain);
        EXPECT_EQ(CryptoHelper::Decrypt(second, kPassword), plain);

        const auto separator = first.find(';');
        ASSERT_NE(separator, std::string::npos);
        EXPECT_EQ(Platform::Base64::Decode(first.substr(separator + 1))->size(), 16u);
    }
}

TEST(CryptoHelperTest, MalformedTextComesBackUnchanged) {
    const std::string good = CryptoHelper::Encrypt("secret value", kPassword);
    const auto separator = good.find(';');
    const std::string cipher = good.substr(0, separator);
    const std::string iv = good.substr(separator + 1);
    const std::string malformed[] = {
        "",
        "no separator at all",
        ";" + iv,                                             // empty ciphertext
        cipher + ";",                                         // empty IV
        cipher + ";" + iv + ";extra",                         // a second semicolon inside the IV part
        "not*base64;" + iv,                                   //
        cipher + ";AAA",                                      // IV length not a multiple of four
        cipher.substr(0, cipher.size() - 24) + "====;" + iv,  // misplaced padding
        cipher.substr(4) + ";" + iv,                          // truncated ciphertext
        cipher + ";" + Platform::Base64::Encode(std::string(8, 'i')),  // short IV
    };
    for (const auto& text : malformed) {
        EXPECT_EQ(CryptoHelper::Decrypt(text, kPassword), text) << text;
    }
}

TEST(CryptoHelperTest, AWrongPasswordGivesTheInputBack) {
    // A fixed IV keeps this deterministic: a wrong key passes the padding check about once in 256 IVs.
    const CryptoHelper::Bytes iv(16, 7);
    const auto cipher =
        CryptoHelper::EncryptBytes("secret value", CryptoHelper::DeriveKey(kPassword, 32), iv);
    const std::string encrypted = Platform::Base64::Encode(cipher) + ";" + Platform::Base64::Encode(iv);
    ASSERT_EQ(CryptoHelper::Decrypt(encrypted, kPassword), "secret value");
    EXPECT_EQ(CryptoHelper::Decrypt(encrypted, "wrong password"), encrypted);
}

TEST(CryptoHelperTest, AWrongPasswordThatPassesThePaddingCheckStillGivesTheInputBack) {
    const CryptoHelper::Bytes iv(16, 7);
    const auto cipher =
        CryptoHelper::EncryptBytes("secret value", CryptoHelper::DeriveKey(kPassword, 32), iv);
    const std::string encrypted = Platform::Base64::Encode(cipher) + ";" + Platform::Base64::Encode(iv);
    int paddingPassed = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string wrong = "wrong " + std::to_string(i);
        try {
            CryptoHelper::DecryptBytes(cipher, CryptoHelper::DeriveKey(wrong, 32), iv);
        } catch (const Platform::Error&) {
            continue;
        }
        ++paddingPassed;
        EXPECT_EQ(CryptoHelper::Decrypt(encrypted, wrong), encrypted) << wrong;
    }
    EXPECT_GT(paddingPassed, 0) << "no wrong password got past the padding check; widen the scan";
}

TEST(CryptoHelperTest, ArgumentErrorsNameTheEmptyParameter) {
    const CryptoHelper::Bytes key(32, 1);
    const CryptoHelper::Bytes iv(16, 2);
    const struct {
        std::function<void()> call;
        std::string parameter;
    } cases[] = {
        {[&] { CryptoHelper::Encrypt("", kPassword); }, "plainText"},
        {[&] { CryptoHelper::EncryptBytes("x", {}, iv); }, "Key"},
        {[&] { CryptoHelper::EncryptBytes("x", key, {}); }, "IV"},
        {[&] { CryptoHelper::DecryptBytes({}, key, iv); }, "cipherText"},
        {[&] { CryptoHelper::DecryptBytes(CryptoHelper::Bytes(16), {}, iv); }, "Key"},
        {[&] { CryptoHelper::DecryptBytes(CryptoHelper::Bytes(16), key, {}); }, "IV"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.parameter;
        } catch (const Platform::Error& error) {
            EXPECT_EQ(error.TypeName(), "ArgumentNullException");
            EXPECT_NE(error.Message().find("'" + c.parameter + "'"), std::string::npos) << error.Message();
        }
    }
}

TEST(CryptoHelperTest, DerivedKeysAreStablePerPassword) {
    const auto key = CryptoHelper::DeriveKey(kPassword, 32);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(CryptoHelper::DeriveKey(kPassword, 32), key);
    EXPECT_NE(CryptoHelper::DeriveKey("other", 32), key);
}

TEST(CryptoHelperTest, KnownVectors) {
    // SHA-512 of "abc" (FIPS 180-2).
    EXPECT_EQ(CryptoHelper::HashSha512("abc"),
              "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==");
    const std::string digest = CryptoHelper::HashSha512("");
    EXPECT_EQ(digest.size(), 88u);
    EXPECT_EQ(digest.substr(86), "==");
}

// Vectors made with the openssl command line (tests/data/crypto/make-vectors.sh): they fix the stored
// format (salt, iteration count, key size, cipher, layout) that values already on devices are in.
std::string Hex(const CryptoHelper::Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const auto byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

TEST(CryptoHelperTest, MatchesVectorsMadeByAnIndependentTool) {
    for (const auto& row : TestSupport::ReadCryptoVectors("derived-keys.tsv")) {
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(Hex(CryptoHelper::DeriveKey(row[0], 32)), row[1]) << row[0];
    }
    for (const auto& row : TestSupport::ReadCryptoVectors("stored-values.tsv")) {
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(CryptoHelper::Decrypt(row[1], row[0]), row[2]) << row[1];
    }
    for (const auto& row : TestSupport::ReadCryptoVectors("sha512.tsv")) {
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(CryptoHelper::HashSha512(row[0]), row[1]) << row[0];
    }
}

}  // namespace
}  // namespace Tessrin::IOS
