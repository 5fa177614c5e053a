// CryptoHelper against bare OpenSSL calls doing the same steps (PBKDF2-HMAC-SHA1 key derivation,
// AES-256-CBC, Base64 of cipher text and IV): the ratio shows what the wrapper itself costs. Each
// side decrypts the other's output, so both are measured on the one stored format.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/PairedRounds.h"
#include "services/CryptoHelper.h"

namespace {

using Tessrin::IOS::CryptoHelper;
using Bytes = std::vector<std::uint8_t>;

// Both sides encrypt this value under this password. It is 21 bytes long, so it fills one 16-byte
// AES block and part of a second.
const std::string kPassword = "bench password";
const std::string kValue = "user-value-0123456789";

// Salt and iteration count come from CryptoHelper's own constants, so the two sides derive the
// same key and can read each other's output. The 32 bytes are the key length AES-256 takes.
Bytes OpenSslKey(const std::string& password) {
    Bytes key(32);
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                           CryptoHelper::KeyDerivationSalt.data(),
                           static_cast<int>(CryptoHelper::KeyDerivationSalt.size()),
                           CryptoHelper::KeyDerivationIterations, static_cast<int>(key.size()), key.data());
    return key;
}

// Handles both directions: `encrypt` picks one, and the calls are otherwise the same. Key and IV
// must be 32 and 16 bytes long, as the cipher reads that many from the pointers whatever the
// vectors hold.
Bytes OpenSslCipher(const std::uint8_t* input, std::size_t length, const Bytes& key, const Bytes& iv,
                    bool encrypt) {
    // Padding adds 1 to 16 bytes on encryption and is taken off on decryption, so 16 spare bytes
    // cover both. The 21-byte value becomes 32 bytes in a buffer of 37.
    Bytes output(length + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    EVP_CipherUpdate(context, output.data(), &written, input, static_cast<int>(length));
    // The final call appends after what the update wrote. Encrypting 21 bytes gives 16 from the
    // update and 16 here; decrypting those 32 gives 16 and then 5, because the last block is held
    // back until its padding can be removed.
    EVP_CipherFinal_ex(context, output.data() + written, &last);
    EVP_CIPHER_CTX_free(context);
    output.resize(static_cast<std::size_t>(written + last));
    return output;
}

std::string OpenSslBase64(const Bytes& bytes) {
    // Four characters for each started group of three bytes: 32 bytes of cipher text give 44, the
    // 16-byte IV gives 24. EVP_EncodeBlock also writes a terminating zero, which lands on the
    // string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                    static_cast<int>(bytes.size()));
    return text;
}

Bytes OpenSslUnbase64(const std::string& text) {
    Bytes bytes(3 * text.size() / 4);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    // EVP_DecodeBlock counts padding characters as decoded zero bytes, so they are cut off here.
    // An IV of 24 characters ending in "==" decodes to 18 bytes, of which 16 are kept.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

// The app encrypts and decrypts a value as stored in the user defaults.
std::string AppRoundTrip(std::string& encrypted) {
    // The encrypted text is handed back through the parameter so that the check can give it to the
    // OpenSSL side.
    encrypted = CryptoHelper::Encrypt(kValue, kPassword);
    return CryptoHelper::Decrypt(encrypted, kPassword);
}

// The same round trip in bare OpenSSL: derive, random IV, encrypt, encode; decode, derive, decrypt.
std::string OpenSslEncrypt(const std::string& plain) {
    // A new IV for each call makes the cipher text differ every time, which is why the check
    // compares decrypted values and not the encrypted texts.
    Bytes iv(16);
    RAND_bytes(iv.data(), static_cast<int>(iv.size()));
    const Bytes cipher = OpenSslCipher(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(),
                                       OpenSslKey(kPassword), iv, true);
    return OpenSslBase64(cipher) + ";" + OpenSslBase64(iv);
}

std::string OpenSslDecrypt(const std::string& encrypted) {
    const auto separator = encrypted.find(';');
    const Bytes cipher = OpenSslUnbase64(encrypted.substr(0, separator));
    const Bytes iv = OpenSslUnbase64(encrypted.substr(separator + 1));
    // The key is derived again instead of being kept from the encryption, so a round trip on this
    // side pays for two derivations.
    const Bytes plain = OpenSslCipher(cipher.data(), cipher.size(), OpenSslKey(kPassword), iv, false);
    return {plain.begin(), plain.end()};
}

// SHA-512 and the Base64 of the digest, as HashSha512 does.
std::string OpenSslHash(const std::string& text) {
    Bytes digest(SHA512_DIGEST_LENGTH);
    SHA512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return OpenSslBase64(digest);
}

}  // namespace

int main() {
    // The timed lambdas leave their latest results in these strings and the check reads them
    // afterwards, so they are declared before the rounds that refer to them.
    std::string appEncrypted;
    std::string appPlain;
    std::string referenceEncrypted;
    std::string referencePlain;
    Bench::PairedRounds roundTrip("crypto_encrypt_decrypt",
                                  {"CryptoHelper", [&] { appPlain = AppRoundTrip(appEncrypted); }},
                                  {"bare-OpenSSL-same-steps", [&] {
                                       referenceEncrypted = OpenSslEncrypt(kValue);
                                       referencePlain = OpenSslDecrypt(referenceEncrypted);
                                   }});
    // Each side reads the other's output, so both write the one stored format.
    const bool roundTripSame = roundTrip.Run([&](std::string& why) {
        // The crosswise decryptions sit in the check, outside the two timed lambdas.
        const std::string appReadsReference = CryptoHelper::Decrypt(referenceEncrypted, kPassword);
        const std::string referenceReadsApp = OpenSslDecrypt(appEncrypted);
        why = "app read \"" + appReadsReference + "\", OpenSSL read \"" + referenceReadsApp + "\"";
        return appPlain == kValue && referencePlain == kValue && appReadsReference == kValue &&
               referenceReadsApp == kValue;
    });

    const std::string text(4096, 'a');
    std::string appDigest;
    std::string referenceDigest;
    Bench::PairedRounds hash("crypto_hash_sha512",
                             {"CryptoHelper", [&] { appDigest = CryptoHelper::HashSha512(text); }},
                             {"bare-OpenSSL-same-steps", [&] { referenceDigest = OpenSslHash(text); }});
    const bool hashSame = hash.Run([&](std::string& why) {
        why = appDigest + " against " + referenceDigest;
        // A SHA-512 digest has 64 bytes, and 4 * ((64 + 2) / 3) is 88 characters, so two equal but
        // empty or shortened results do not pass.
        return appDigest == referenceDigest && appDigest.size() == 88;
    });
    // Both benchmarks have run by now, so a failed round-trip check does not keep the hash figures
    // from being measured.
    return roundTripSame && hashSame ? 0 : 1;
}
