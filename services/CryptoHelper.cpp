#include "services/CryptoHelper.h"

#include <memory>

#include "platform/core/Error.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/TextUtil.h"

namespace Tessrin::IOS {
namespace {

constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kBlockLength = 16;

using Platform::CryptoLibrary;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(CryptoLibrary::CipherContextFree)>;

Platform::Error ArgumentError(const std::string& parameter) {
    return Platform::Error("Value cannot be null or empty. (Parameter '" + parameter + "')",
                           "ArgumentNullException");
}

Platform::Error CryptoError(const std::string& what) {
    return Platform::Error(what, "CryptographicException");
}

CipherContext NewCipher(const CryptoHelper::Bytes& key, const CryptoHelper::Bytes& iv, bool encrypt) {
    if (key.size() != kKeyLength || iv.size() != kBlockLength) {
        throw CryptoError("the key or initialisation vector has the wrong length");
    }
    const auto& crypto = CryptoLibrary::Get();
    CipherContext context(crypto.CipherContextNew(), crypto.CipherContextFree);
    if (!context || crypto.CipherInit(context.get(), crypto.Aes256Cbc(), nullptr, key.data(), iv.data(),
                                      encrypt ? 1 : 0) != 1) {
        throw CryptoError("cannot set up the cipher");
    }
    return context;
}

// Runs the whole input through the cipher, padding (encrypt) or checking the padding (decrypt).
CryptoHelper::Bytes RunCipher(EVP_CIPHER_CTX* context, const std::uint8_t* input, std::size_t length) {
    CryptoHelper::Bytes output(length + kBlockLength);
    int written = 0;
    int finalWritten = 0;
    const auto& crypto = CryptoLibrary::Get();
    if (crypto.CipherUpdate(context, output.data(), &written, input, static_cast<int>(length)) != 1 ||
        crypto.CipherFinal(context, output.data() + written, &finalWritten) != 1) {
        throw CryptoError("padding is invalid and cannot be removed");
    }
    output.resize(static_cast<std::size_t>(written + finalWritten));
    return output;
}

struct StoredText {
    CryptoHelper::Bytes cipherText;
    CryptoHelper::Bytes iv;
};

// The two Base64 parts of the stored form, "ciphertext;iv"; nothing when either does not decode.
std::optional<StoredText> StoredParts(std::string_view text) {
    const auto separator = text.find(';');
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    auto cipherText = Platform::Base64::Decode(text.substr(0, separator));
    auto iv = Platform::Base64::Decode(text.substr(separator + 1));
    if (!cipherText || !iv) {
        return std::nullopt;
    }
    return StoredText{std::move(*cipherText), std::move(*iv)};
}

std::string WithoutUtf8Mark(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    return text;
}

}  // namespace

std::string CryptoHelper::HashSha512(const std::string& text) {
    std::uint8_t digest[SHA512_DIGEST_LENGTH];
    CryptoLibrary::Get().Sha512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return Platform::Base64::Encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

CryptoHelper::Bytes CryptoHelper::DeriveKey(const std::string& password, std::size_t length) {
    Bytes key(length);
    if (CryptoLibrary::Get().Pbkdf2HmacSha1(
            password.data(), static_cast<int>(password.size()), KeyDerivationSalt.data(),
            static_cast<int>(KeyDerivationSalt.size()), KeyDerivationIterations, static_cast<int>(length),
            key.data()) != 1) {
        throw CryptoError("cannot derive the key");
    }
    return key;
}

std::string CryptoHelper::Encrypt(const std::string& plainText, const std::string& password) {
    const Bytes key = DeriveKey(password, kKeyLength);
    Bytes iv(kBlockLength);
    if (CryptoLibrary::Get().RandomBytes(iv.data(), static_cast<int>(iv.size())) != 1) {
        throw CryptoError("cannot generate an initialisation vector");
    }
    const Bytes cipherText = EncryptBytes(plainText, key, iv);
    return Platform::Base64::Encode(cipherText) + ";" + Platform::Base64::Encode(iv);
}

std::string CryptoHelper::Decrypt(const std::string& encryptedText, const std::string& password) {
    return TryDecrypt(encryptedText, password).value_or(encryptedText);
}

std::optional<std::string> CryptoHelper::TryDecrypt(const std::string& encryptedText,
                                                    const std::string& password) {
    try {
        const auto parts = StoredParts(encryptedText);
        if (!parts) {
            return std::nullopt;
        }
        std::string plain = DecryptBytes(parts->cipherText, DeriveKey(password, kKeyLength), parts->iv);
        // A wrong password passes the padding check about once in 256 tries; what it gives is
        // almost never UTF-8.
        if (!Platform::TextUtil::IsValidUtf8(plain)) {
            return std::nullopt;
        }
        return plain;
    } catch (...) {
        return std::nullopt;
    }
}

bool CryptoHelper::HasStoredForm(const std::string& text) {
    const auto parts = StoredParts(text);
    return parts && !parts->cipherText.empty() && parts->cipherText.size() % kBlockLength == 0 &&
           parts->iv.size() == kBlockLength;
}

CryptoHelper::Bytes CryptoHelper::EncryptBytes(const std::string& plainText, const Bytes& key,
                                               const Bytes& iv) {
    if (plainText.empty()) {
        throw ArgumentError("plainText");
    }
    if (key.empty()) {
        throw ArgumentError("Key");
    }
    if (iv.empty()) {
        throw ArgumentError("IV");
    }
    const auto context = NewCipher(key, iv, true);
    return RunCipher(context.get(), reinterpret_cast<const std::uint8_t*>(plainText.data()),
                     plainText.size());
}

std::string CryptoHelper::DecryptBytes(const Bytes& cipherText, const Bytes& key, const Bytes& iv) {
    if (cipherText.empty()) {
        throw ArgumentError("cipherText");
    }
    if (key.empty()) {
        throw ArgumentError("Key");
    }
    if (iv.empty()) {
        throw ArgumentError("IV");
    }
    const auto context = NewCipher(key, iv, false);
    const Bytes plain = RunCipher(context.get(), cipherText.data(), cipherText.size());
    return WithoutUtf8Mark(std::string(plain.begin(), plain.end()));
}

}  // namespace Tessrin::IOS
