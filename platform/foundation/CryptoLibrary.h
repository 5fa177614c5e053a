#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace Platform {

// OpenSSL's libcrypto for digests, password-based keys, ciphers and random bytes, loaded on first use
// rather than with the program: nothing before the first page needs it, and linked it adds thousands
// of symbol bindings and more than a megabyte to every start. Get() loads it once and throws
// Platform::Error when the library or one of its functions is missing.
class CryptoLibrary {
public:
    static const CryptoLibrary& Get();

    CryptoLibrary(const CryptoLibrary&) = delete;
    CryptoLibrary& operator=(const CryptoLibrary&) = delete;

    decltype(&SHA512) Sha512 = nullptr;
    decltype(&PKCS5_PBKDF2_HMAC_SHA1) Pbkdf2HmacSha1 = nullptr;
    decltype(&EVP_aes_256_cbc) Aes256Cbc = nullptr;
    decltype(&EVP_CIPHER_CTX_new) CipherContextNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) CipherContextFree = nullptr;
    decltype(&EVP_CipherInit_ex) CipherInit = nullptr;
    decltype(&EVP_CipherUpdate) CipherUpdate = nullptr;
    decltype(&EVP_CipherFinal_ex) CipherFinal = nullptr;
    decltype(&RAND_bytes) RandomBytes = nullptr;

private:
    CryptoLibrary();
};

}  // namespace Platform
