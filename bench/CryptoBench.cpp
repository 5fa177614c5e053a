// CryptoHelper against the bare OpenSSL calls it wraps: the ratio shows the wrapper's own cost.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include "services/CryptoHelper.h"

namespace {

using Tessrin::IOS::CryptoHelper;

const std::string kPassword = "bench password";
const std::string kValue = "user-value-0123456789";

void EncryptDecrypt(benchmark::State& state) {
    for (auto _ : state) {
        const std::string encrypted = CryptoHelper::Encrypt(kValue, kPassword);
        benchmark::DoNotOptimize(CryptoHelper::Decrypt(encrypted, kPassword));
    }
}
BENCHMARK(EncryptDecrypt);

// Most of a round trip is the two key derivations (300 PBKDF2 iterations each).
void DeriveKeyReference(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(CryptoHelper::DeriveKey(kPassword, 32));
    }
}
BENCHMARK(DeriveKeyReference);

void HashSha512(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(CryptoHelper::HashSha512(text));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(HashSha512)->Arg(64)->Arg(4096);

void Sha512Reference(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
    unsigned char digest[SHA512_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Sha512Reference)->Arg(64)->Arg(4096);

}  // namespace
