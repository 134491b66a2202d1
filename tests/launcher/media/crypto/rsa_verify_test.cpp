#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "launcher/media/crypto/bigint.h"
#include "tests/launcher/media/crypto/crypto_fixture.h"

using namespace k7q;
using k7q::test::TakeCryptoError;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes BnBytes(const BIGNUM* b) {
    Bytes out(static_cast<size_t>(BN_num_bytes(b)));
    BN_bn2bin(b, out.data());
    return out;
}

// An RSA key made by OpenSSL, its public numbers, and signatures of both forms.
struct Key {
    EVP_PKEY* pkey = nullptr;
    Bytes modulus;
    Bytes exponent;

    explicit Key(unsigned bits) {
        pkey = EVP_RSA_gen(bits);
        BIGNUM* n = nullptr;
        BIGNUM* e = nullptr;
        EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &n);
        EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_E, &e);
        modulus = BnBytes(n);
        exponent = BnBytes(e);
        BN_free(n);
        BN_free(e);
    }
    ~Key() { EVP_PKEY_free(pkey); }

    // With DigestInfo (a SHA-1 signature) or over the bare digest bytes.
    Bytes Sign(const Bytes& digest, bool withInfo) const {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
        EVP_PKEY_sign_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        if (withInfo) EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1());
        size_t length = 0;
        EVP_PKEY_sign(ctx, nullptr, &length, digest.data(), digest.size());
        Bytes signature(length);
        if (EVP_PKEY_sign(ctx, signature.data(), &length, digest.data(), digest.size()) != 1) signature.clear();
        signature.resize(length);
        EVP_PKEY_CTX_free(ctx);
        return signature;
    }
};

const Key& KeyOf(unsigned bits) {
    static std::map<unsigned, std::unique_ptr<Key>> keys;
    std::unique_ptr<Key>& key = keys[bits];
    if (!key) key = std::make_unique<Key>(bits);
    return *key;
}

int32_t Verify(const Bytes& s, const Bytes& d, const Bytes& n, const Bytes& e) {
    auto size = [](const Bytes& b) { return static_cast<uint32_t>(b.size()); };
    return k7qCryptoVerifyRsa(s.data(), size(s), d.data(), size(d), n.data(), size(n), e.data(), size(e));
}

Bytes Digest(size_t length, uint8_t seed) {
    Bytes d(length);
    for (size_t i = 0; i < length; ++i) d[i] = static_cast<uint8_t>(seed + 37 * i);
    return d;
}

Bytes Flip(Bytes b, size_t index, int bit) {
    b[index] ^= static_cast<uint8_t>(1 << bit);
    return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Add(const Bytes& a, const Bytes& b) {
    BIGNUM* x = BN_bin2bn(a.data(), static_cast<int>(a.size()), nullptr);
    BIGNUM* y = BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr);
    BN_add(x, x, y);
    Bytes out = BnBytes(x);
    BN_free(x);
    BN_free(y);
    return out;
}

const Bytes kSha1Info = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

class RsaVerify : public k7q::test::CryptoTest, public ::testing::WithParamInterface<unsigned> {
protected:
    // The check leaves no error behind and no big integer alive.
    void ExpectQuiet() {
        EXPECT_EQ(k7qCryptoGetError(), 0) << k7qCryptoGetErrorString();
        EXPECT_EQ(BigintState().activeList, nullptr);
        EXPECT_EQ(BigintState().freeList, nullptr);
    }
};

TEST_P(RsaVerify, BothFormsVerify) {
    const Key& key = KeyOf(GetParam());
    Bytes d = Digest(20, 1);
    EXPECT_EQ(Verify(key.Sign(d, true), d, key.modulus, key.exponent), 0);
    EXPECT_EQ(Verify(key.Sign(d, false), d, key.modulus, key.exponent), 0);
    // Without DigestInfo any digest length has an encoding.
    Bytes d32 = Digest(32, 9);
    EXPECT_EQ(Verify(key.Sign(d32, false), d32, key.modulus, key.exponent), 0);
    ExpectQuiet();
}

TEST_P(RsaVerify, OneFlippedBitFailsWithoutError) {
    const Key& key = KeyOf(GetParam());
    Bytes d = Digest(20, 2);
    Bytes s = key.Sign(d, true);
    const Bytes& n = key.modulus;
    const Bytes& e = key.exponent;
    for (int bit : {0, 7}) {
        EXPECT_EQ(Verify(s, Flip(d, 0, bit), n, e), 1);
        EXPECT_EQ(Verify(s, Flip(d, 19, bit), n, e), 1);
        EXPECT_EQ(Verify(Flip(s, s.size() / 2, bit), d, n, e), 1);
        EXPECT_EQ(Verify(Flip(s, s.size() - 1, bit), d, n, e), 1);
        EXPECT_EQ(Verify(s, d, Flip(n, n.size() - 1, bit), e), 1);
        EXPECT_EQ(Verify(s, d, Flip(n, n.size() / 3, bit), e), 1);
    }
    ExpectQuiet();
}

TEST_P(RsaVerify, LeadingZerosCountOnlyOnTheModulus) {
    const Key& key = KeyOf(GetParam());
    Bytes d = Digest(20, 3);
    Bytes s = key.Sign(d, true);
    Bytes zeros(3, 0);
    EXPECT_EQ(Verify(Cat(zeros, s), d, key.modulus, key.exponent), 0);
    EXPECT_EQ(Verify(s, d, key.modulus, Cat(zeros, key.exponent)), 0);
    // The modulus length sets the length of the expected encoding.
    EXPECT_EQ(Verify(s, d, Cat(zeros, key.modulus), key.exponent), 1);
    ExpectQuiet();
}

TEST_P(RsaVerify, SignatureNotBelowTheModulusFails) {
    const Key& key = KeyOf(GetParam());
    Bytes d = Digest(20, 4);
    Bytes s = key.Sign(d, true);
    // s + n gives the same s^e mod n.
    EXPECT_EQ(Verify(Add(s, key.modulus), d, key.modulus, key.exponent), 1);
    EXPECT_EQ(Verify(key.modulus, d, key.modulus, key.exponent), 1);
    ExpectQuiet();
}

INSTANTIATE_TEST_SUITE_P(Keys, RsaVerify, ::testing::Values(1024u, 2048u),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

using RsaFrames = RsaVerify;

// The sum that stands for a form: an L-byte block 00 01 FF..FF (L - k - frame bytes FF
// when that is positive), plus the SHA-1 DigestInfo followed by 20 zero bytes, plus the
// digest. For a 20-byte digest and a long enough modulus this is the PKCS #1 encoding.
Bytes FormSum(const Bytes& digest, size_t modulusLength, bool withInfo) {
    size_t frame = withInfo ? 18 : 3;
    Bytes block(modulusLength, 0);
    if (modulusLength > 1) block[1] = 0x01;
    for (size_t i = 0; i + digest.size() + frame < modulusLength; ++i) block[2 + i] = 0xFF;
    Bytes sum = Add(block, digest);
    return withInfo ? Add(sum, Cat(kSha1Info, Bytes(20, 0))) : sum;
}

// With e = 1 and a modulus of L bytes FF, M is the signature itself, so each case offers
// exactly the form's sum for that modulus length.
TEST_F(RsaFrames, ModulusTooShortForAFormNeverVerifies) {
    struct Case {
        size_t digestLength;
        size_t modulusLength;
        bool withInfo;
        int32_t expected;
    };
    const Case cases[] = {
        {20, 23, false, 1}, {20, 24, false, 0}, {20, 64, false, 0},   // L = k + 4 is the shortest
        {20, 38, true, 1},  {20, 39, true, 0},  {20, 128, true, 0},   // L = k + 19 is the shortest
        {1, 4, false, 1},   {1, 5, false, 0},
        // DigestInfo names a 20-byte digest: the sum is no encoding for other lengths.
        {32, 51, true, 1},  {32, 128, true, 1}, {16, 128, true, 1},  {32, 128, false, 0},
    };
    for (const Case& c : cases) {
        Bytes d = Digest(c.digestLength, 5);
        Bytes s = FormSum(d, c.modulusLength, c.withInfo);
        EXPECT_EQ(Verify(s, d, Bytes(c.modulusLength, 0xFF), {1}), c.expected)
            << "digest " << c.digestLength << ", modulus " << c.modulusLength << (c.withInfo ? ", with info" : "");
    }
    // Moduli of one and two bytes: no block to build, nothing verifies.
    for (size_t length : {1, 2})
        EXPECT_EQ(Verify({0x01}, Digest(20, 6), Bytes(length, 0xFF), {1}), 1) << length;
    ExpectQuiet();
}

TEST_F(RsaFrames, BadArgumentsAreRefused) {
    Bytes b(16, 1);
    const uint8_t* p = b.data();
    struct Case {
        const uint8_t* s;
        uint32_t sl;
        const uint8_t* d;
        uint32_t dl;
        const uint8_t* n;
        uint32_t nl;
        const uint8_t* e;
        uint32_t el;
    };
    const Case cases[] = {
        {nullptr, 16, p, 16, p, 16, p, 1}, {p, 16, nullptr, 16, p, 16, p, 1},
        {p, 16, p, 16, nullptr, 16, p, 1}, {p, 16, p, 16, p, 16, nullptr, 1},
        {p, 0, p, 16, p, 16, p, 1},        {p, 16, p, 0, p, 16, p, 1},
        {p, 16, p, 16, p, 0, p, 1},        {p, 16, p, 16, p, 16, p, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(k7qCryptoVerifyRsa(c.s, c.sl, c.d, c.dl, c.n, c.nl, c.e, c.el), 1);
        auto error = TakeCryptoError();
        EXPECT_EQ(error.code, K7Q_ERR_PARAM);
        EXPECT_EQ(error.detail, "");
    }
    Bytes big(kCryptoRsaMaxBytes + 1, 0xFF);
    EXPECT_EQ(Verify(b, b, big, {1}), 1);
    EXPECT_EQ(TakeCryptoError().code, K7Q_ERR_PARAM);
    EXPECT_EQ(Verify(b, b, b, big), 1);
    EXPECT_EQ(TakeCryptoError().code, K7Q_ERR_PARAM);
    ExpectQuiet();
}

}  // namespace
