// The crypto device against OpenSSL on the same inputs: RSA signature checks (SHA-1
// DigestInfo form, e = 65537) at 1024 and 2048 bits, and SHA-1 at 64 B, 4 KiB and 1 MiB.
// The big-integer checks run at their only level, 3. Ratios (device / OpenSSL) follow the table.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/media/crypto/crypto_device.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One RSA key and what both sides check with it: the public numbers as raw bytes and a signature
// over a fixed 20-byte digest. No message is hashed, because signing here takes the digest itself.
// A null pkey marks a slot not yet filled.
struct Key {
    EVP_PKEY* pkey;
    Bytes modulus;
    Bytes exponent;
    Bytes digest = Bytes(20, 0x5A);
    Bytes signature;
};

// Given a null BIGNUM, OpenSSL allocates one, which is freed here. The bytes come out big-endian
// without leading zeros, so 65537 gives 01 00 01.
Bytes Param(EVP_PKEY* pkey, const char* name) {
    BIGNUM* b = nullptr;
    EVP_PKEY_get_bn_param(pkey, name, &b);
    Bytes out(static_cast<size_t>(BN_num_bytes(b)));
    BN_bn2bin(b, out.data());
    BN_free(b);
    return out;
}

// Used for signing as well as checking, so both get the same padding. Setting SHA-1 puts its
// DigestInfo prefix in front of the digest. The caller frees the context.
EVP_PKEY_CTX* VerifyContext(EVP_PKEY* pkey, bool sign) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    if (sign) EVP_PKEY_sign_init(ctx);
    else EVP_PKEY_verify_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1());
    return ctx;
}

const Key& KeyOf(unsigned bits) {
    static Key keys[2] = {};
    // Slot 1 is for 2048 bits and slot 0 for any other size, so a third size would need a slot of
    // its own or it would share the 1024-bit one.
    Key& key = keys[bits == 2048];
    if (key.pkey) return key;
    key.pkey = EVP_RSA_gen(bits);
    key.modulus = Param(key.pkey, OSSL_PKEY_PARAM_RSA_N);
    key.exponent = Param(key.pkey, OSSL_PKEY_PARAM_RSA_E);
    EVP_PKEY_CTX* ctx = VerifyContext(key.pkey, true);
    size_t length = 0;
    // Without an output buffer this call just reports the room needed, 128 bytes for 1024 bits and
    // 256 for 2048; the second call writes the signature.
    EVP_PKEY_sign(ctx, nullptr, &length, key.digest.data(), key.digest.size());
    key.signature.resize(length);
    EVP_PKEY_sign(ctx, key.signature.data(), &length, key.digest.data(), key.digest.size());
    EVP_PKEY_CTX_free(ctx);
    return key;
}

uint32_t Size(const Bytes& b) { return static_cast<uint32_t>(b.size()); }

void DeviceVerifyRsa(benchmark::State& state) {
    const Key& k = KeyOf(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        if (k7q::k7qCryptoVerifyRsa(k.signature.data(), Size(k.signature), k.digest.data(), Size(k.digest),
                                    k.modulus.data(), Size(k.modulus), k.exponent.data(), Size(k.exponent)) != 0)
            state.SkipWithError("signature did not verify");
    }
}

void OpenSslVerifyRsa(benchmark::State& state) {
    const Key& k = KeyOf(static_cast<unsigned>(state.range(0)));
    // Made once ahead of the loop, so its setup is not timed; the device is given the raw modulus
    // and exponent at each call.
    EVP_PKEY_CTX* ctx = VerifyContext(k.pkey, false);
    for (auto _ : state) {
        if (EVP_PKEY_verify(ctx, k.signature.data(), k.signature.size(), k.digest.data(), k.digest.size()) != 1)
            state.SkipWithError("signature did not verify");
    }
    EVP_PKEY_CTX_free(ctx);
}

// 1 MiB of message bytes; shorter runs hash its start.
const Bytes& Message() {
    static const Bytes data = [] {
        Bytes out(1 << 20);
        // The product is taken before the shift, and the cast keeps its bits 24 to 31: i = 1 gives
        // 0x9E, i = 2 gives 0x3C.
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        return out;
    }();
    return data;
}

void DeviceSha1(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    uint8_t digest[20];
    for (auto _ : state) {
        k7q::k7qCryptoSha1(Message().data(), static_cast<uint32_t>(size), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void OpenSslSha1(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    // Fetched once, so the algorithm lookup stays out of the timed loop.
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    uint8_t digest[20];
    unsigned int length = 0;
    for (auto _ : state) {
        // Starting again resets the context, so one context serves every iteration.
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, Message().data(), size);
        EVP_DigestFinal_ex(ctx, digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(DeviceVerifyRsa)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenSslVerifyRsa)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
// The argument becomes part of the run's name, 1 << 20 as "/1048576"; main looks the results up by
// these names, so both lists must change together.
BENCHMARK(DeviceSha1)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(OpenSslSha1)->Arg(64)->Arg(4096)->Arg(1 << 20);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    k7q::ThreadRecordCreate();
    k7q::CryptoStart();
    // Both keys are generated before the runs; later KeyOf calls find pkey set and return at once.
    KeyOf(1024);
    KeyOf(2048);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* arg : {"1024", "2048"}) {
        std::string a = std::string("DeviceVerifyRsa/") + arg, b = std::string("OpenSslVerifyRsa/") + arg;
        reporter.PrintTimeRatio(a.c_str(), b.c_str());
    }
    for (const char* arg : {"64", "4096", "1048576"}) {
        std::string a = std::string("DeviceSha1/") + arg, b = std::string("OpenSslSha1/") + arg;
        reporter.PrintTimeRatio(a.c_str(), b.c_str());
    }
    k7q::CryptoStop();
    benchmark::Shutdown();
    return 0;
}
