#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tessrin::IOS {

// SHA-512 digests, password-based keys and AES-256-CBC for the short values the application stores.
// Stored form: Base64 ciphertext, ';', Base64 of the 16-byte initialisation vector.
class CryptoHelper {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Fixed for every build: values stored by one build must decrypt in the next.
    static constexpr std::array<std::uint8_t, 8> KeyDerivationSalt = {0x54, 0x65, 0x73, 0x73,
                                                                      0x72, 0x69, 0x6e, 0x21};
    static constexpr int KeyDerivationIterations = 300;

    // Base64 of the SHA-512 digest of the text's UTF-8 bytes (88 characters).
    static std::string HashSha512(const std::string& text);
    // PBKDF2 with HMAC-SHA-1 over the password's UTF-8 bytes.
    static Bytes DeriveKey(const std::string& password, std::size_t length);

    // Raises for an empty plain text; a fresh random initialisation vector each time.
    static std::string Encrypt(const std::string& plainText, const std::string& password);
    // The plain text, or the encrypted text exactly as passed when anything about it is wrong (also
    // when the result is not UTF-8, as a wrong password's almost always is). The format has no integrity
    // check: an altered stored text can still decrypt, to altered text.
    static std::string Decrypt(const std::string& encryptedText, const std::string& password);
    // As Decrypt, but nothing when the text does not decrypt.
    static std::optional<std::string> TryDecrypt(const std::string& encryptedText,
                                                 const std::string& password);
    // Whether the text has the stored form (whole cipher blocks and a 16-byte initialisation vector),
    // so that a failure to decrypt it means another password or an altered text, not a clear value.
    static bool HasStoredForm(const std::string& text);

    // Raise an argument error naming an empty parameter.
    static Bytes EncryptBytes(const std::string& plainText, const Bytes& key, const Bytes& iv);
    static std::string DecryptBytes(const Bytes& cipherText, const Bytes& key, const Bytes& iv);
};

}  // namespace Tessrin::IOS
