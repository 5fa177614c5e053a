// CryptoHelper against bare OpenSSL calls doing the same steps (PBKDF2-HMAC-SHA1 key derivation,
// AES-256-CBC, Base64 of cipher text and IV): the ratio shows what the wrapper itself costs.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "services/CryptoHelper.h"

namespace {

using Tessrin::IOS::CryptoHelper;
using Bytes = std::vector<std::uint8_t>;

const std::string kPassword = "bench password";
const std::string kValue = "user-value-0123456789";

Bytes OpenSslKey(const std::string& password) {
    Bytes key(32);
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                           CryptoHelper::KeyDerivationSalt.data(),
                           static_cast<int>(CryptoHelper::KeyDerivationSalt.size()),
                           CryptoHelper::KeyDerivationIterations, static_cast<int>(key.size()), key.data());
    return key;
}

Bytes OpenSslCipher(const std::uint8_t* input, std::size_t length, const Bytes& key, const Bytes& iv,
                    bool encrypt) {
    Bytes output(length + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    EVP_CipherUpdate(context, output.data(), &written, input, static_cast<int>(length));
    EVP_CipherFinal_ex(context, output.data() + written, &last);
    EVP_CIPHER_CTX_free(context);
    output.resize(static_cast<std::size_t>(written + last));
    return output;
}

std::string OpenSslBase64(const Bytes& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                    static_cast<int>(bytes.size()));
    return text;
}

Bytes OpenSslUnbase64(const std::string& text) {
    Bytes bytes(3 * text.size() / 4);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

void EncryptDecrypt(benchmark::State& state) {
    for (auto _ : state) {
        const std::string encrypted = CryptoHelper::Encrypt(kValue, kPassword);
        benchmark::DoNotOptimize(CryptoHelper::Decrypt(encrypted, kPassword));
    }
}
BENCHMARK(EncryptDecrypt);

// The same round trip in bare OpenSSL: derive, random IV, encrypt, encode; decode, derive, decrypt.
void EncryptDecryptOpenSsl(benchmark::State& state) {
    for (auto _ : state) {
        Bytes iv(16);
        RAND_bytes(iv.data(), static_cast<int>(iv.size()));
        const Bytes cipher = OpenSslCipher(reinterpret_cast<const std::uint8_t*>(kValue.data()),
                                           kValue.size(), OpenSslKey(kPassword), iv, true);
        const std::string encrypted = OpenSslBase64(cipher) + ";" + OpenSslBase64(iv);
        const auto separator = encrypted.find(';');
        const Bytes readCipher = OpenSslUnbase64(encrypted.substr(0, separator));
        const Bytes readIv = OpenSslUnbase64(encrypted.substr(separator + 1));
        const Bytes plain =
            OpenSslCipher(readCipher.data(), readCipher.size(), OpenSslKey(kPassword), readIv, false);
        benchmark::DoNotOptimize(std::string(plain.begin(), plain.end()));
    }
}
BENCHMARK(EncryptDecryptOpenSsl);

void HashSha512(benchmark::State& state) {
    const std::string text(4096, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(CryptoHelper::HashSha512(text));
    }
}
BENCHMARK(HashSha512);

// SHA-512 and the Base64 of the digest, as HashSha512 does.
void HashSha512OpenSsl(benchmark::State& state) {
    const std::string text(4096, 'a');
    for (auto _ : state) {
        Bytes digest(SHA512_DIGEST_LENGTH);
        SHA512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
        benchmark::DoNotOptimize(OpenSslBase64(digest));
    }
}
BENCHMARK(HashSha512OpenSsl);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("crypto_encrypt_decrypt", "EncryptDecrypt", "EncryptDecryptOpenSsl");
    reporter.PrintRatio("crypto_hash_sha512", "HashSha512", "HashSha512OpenSsl");
    benchmark::Shutdown();
    return 0;
}
