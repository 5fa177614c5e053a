#include "platform/foundation/CryptoLibrary.h"

#include "platform/core/SharedLibrary.h"

namespace Platform {

const CryptoLibrary& CryptoLibrary::Get() {
    // A failed load throws out of the initialisation, so the next call tries again.
    static const CryptoLibrary library;
    return library;
}

CryptoLibrary::CryptoLibrary() {
    // The name OpenSSL 3's ABI carries.
    const SharedLibrary library("libcrypto.so.3");
    library.Resolve(Sha512, "SHA512");
    library.Resolve(Pbkdf2HmacSha1, "PKCS5_PBKDF2_HMAC_SHA1");
    library.Resolve(Aes256Cbc, "EVP_aes_256_cbc");
    library.Resolve(CipherContextNew, "EVP_CIPHER_CTX_new");
    library.Resolve(CipherContextFree, "EVP_CIPHER_CTX_free");
    library.Resolve(CipherInit, "EVP_CipherInit_ex");
    library.Resolve(CipherUpdate, "EVP_CipherUpdate");
    library.Resolve(CipherFinal, "EVP_CipherFinal_ex");
    library.Resolve(RandomBytes, "RAND_bytes");
}

}  // namespace Platform
