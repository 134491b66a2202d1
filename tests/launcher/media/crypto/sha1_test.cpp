/*
 * Checks SHA-1 in its two forms, one call over a whole message and a handle fed in pieces, against
 * known digests and OpenSSL. A handle comes from init, takes data through update and ends with
 * final, which also gives its slot back. Both forms draw on the same four slots, so a handle left
 * open takes room from later calls. Failures are read with TakeCryptoError, which also clears the
 * error for the next check.
 */
#include <gtest/gtest.h>
#include <nettle/sha1.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/launcher/media/crypto/crypto_fixture.h"

using namespace k7q;
using k7q::test::TakeCryptoError;
using Bytes = std::vector<uint8_t>;

namespace {

std::string Hex(const uint8_t* bytes, size_t n) {
    std::string out;
    // Room for two hex digits and the terminator that snprintf writes.
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof(two), "%02x", bytes[i]);
        out += two;
    }
    return out;
}

std::string OneShot(const Bytes& message) {
    uint8_t digest[20];
    EXPECT_EQ(k7qCryptoSha1(message.data(), static_cast<uint32_t>(message.size()), digest), 0);
    return Hex(digest, sizeof(digest));
}

// Through a handle, in pieces of 1, 63, 64, 65 and 1000 bytes in turn.
std::string Pieces(const Bytes& message) {
    K7qCryptoSha1Handle h = k7qCryptoSha1Init();
    EXPECT_NE(h, nullptr);
    const size_t sizes[] = {1, 63, 64, 65, 1000};
    // n is at least 1 while data is left, so the loop ends. A message of 200 bytes goes in as 1,
    // 63, 64, 65 and 7: the first two fill a 64-byte block together, the third is a block by
    // itself, and the fourth leaves one byte over.
    for (size_t at = 0, i = 0; at < message.size(); ++i) {
        size_t n = std::min(sizes[i % 5], message.size() - at);
        EXPECT_EQ(k7qCryptoSha1Update(h, message.data() + at, static_cast<uint32_t>(n)), 0);
        at += n;
    }
    uint8_t digest[20];
    EXPECT_EQ(k7qCryptoSha1Final(h, digest), 0);
    return Hex(digest, sizeof(digest));
}

std::string OpenSslSha1(const Bytes& message) {
    uint8_t digest[20];
    unsigned int n = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest, &n, EVP_sha1(), nullptr), 1);
    return Hex(digest, n);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool AllZero(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

using Sha1 = k7q::test::CryptoTest;

TEST_F(Sha1, StandardVectorsOneShotAndInPieces) {
    struct Case {
        Bytes message;
        const char* digest;
    };
    // The second message has 56 bytes; padding adds at least 9, a marker byte and an 8-byte
    // length, so it spills into a second block.
    const Case cases[] = {
        {Text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {Bytes(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OneShot(c.message), c.digest);
        EXPECT_EQ(Pieces(c.message), c.digest);
    }
    EXPECT_EQ(k7qCryptoGetError(), 0);
}

TEST_F(Sha1, AgreesWithOpenSslAroundBlockBoundaries) {
    // 55 bytes plus 9 of padding fill one 64-byte block and 56 need two; 119 and 120 are the same
    // edge one block later.
    for (size_t n : {1, 55, 56, 63, 64, 65, 119, 120, 128, 4097}) {
        Bytes message(n);
        // For n = 55 the bytes begin 55, 186, 61, the third being 317 cut to 8 bits.
        for (size_t i = 0; i < n; ++i) message[i] = static_cast<uint8_t>(i * 131 + n);
        EXPECT_EQ(OneShot(message), OpenSslSha1(message)) << n;
        EXPECT_EQ(Pieces(message), OpenSslSha1(message)) << n;
    }
}

TEST_F(Sha1, NoDataIsTheEmptyMessage) {
    const char* empty = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    uint8_t digest[20];
    // A null pointer counts as no data even with a length of 10, just as a length of 0 does with a
    // real pointer.
    ASSERT_EQ(k7qCryptoSha1(nullptr, 10, digest), 0);
    EXPECT_EQ(Hex(digest, 20), empty);
    ASSERT_EQ(k7qCryptoSha1("abc", 0, digest), 0);
    EXPECT_EQ(Hex(digest, 20), empty);
}

TEST_F(Sha1, NullDigestBufferIsRefused) {
    EXPECT_EQ(k7qCryptoSha1("abc", 3, nullptr), 1);
    auto error = TakeCryptoError();
    EXPECT_EQ(error.code, K7Q_ERR_PARAM);
    // rfind from position 0 matches only at the start, so the text after the prefix is left open.
    EXPECT_EQ(error.detail.rfind("k7qCryptoSha1 hash ", 0), 0u) << error.detail;
}

TEST_F(Sha1, FourHandlesAtMost) {
    K7qCryptoSha1Handle h[4];
    for (auto& handle : h) ASSERT_NE(handle = k7qCryptoSha1Init(), nullptr);
    EXPECT_EQ(k7qCryptoSha1Init(), nullptr);
    auto error = TakeCryptoError();
    EXPECT_EQ(error.code, K7Q_ERR_TOO_MANY);
    EXPECT_EQ(error.detail, "Too many k7qSHA1 handles");

    // The one-shot form needs a slot too; its own error comes after the slot search's.
    uint8_t digest[20];
    EXPECT_EQ(k7qCryptoSha1("abc", 3, digest), 1);
    error = TakeCryptoError();
    EXPECT_EQ(error.code, K7Q_ERR_DEVICE);
    EXPECT_EQ(error.detail, "k7qCryptoSha1Init failure");

    // A final without a digest frees a slot.
    EXPECT_EQ(k7qCryptoSha1Final(h[2], nullptr), 0);
    // The one-shot call runs in the slot just freed and gives it back, which leaves three handles
    // to finish.
    EXPECT_EQ(OneShot(Text("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    for (int i : {0, 1, 3}) EXPECT_EQ(k7qCryptoSha1Final(h[i], nullptr), 0);
}

TEST_F(Sha1, SlotSearchStartsAtTheCounter) {
    K7qCryptoSha1Handle a = k7qCryptoSha1Init();
    K7qCryptoSha1Handle b = k7qCryptoSha1Init();
    ASSERT_EQ(k7qCryptoSha1Final(a, nullptr), 0);
    K7qCryptoSha1Handle c = k7qCryptoSha1Init();  // the third slot, not the freed first
    K7qCryptoSha1Handle d = k7qCryptoSha1Init();
    K7qCryptoSha1Handle e = k7qCryptoSha1Init();  // wraps round to the first
    EXPECT_NE(c, a);
    EXPECT_NE(d, a);
    // A finished handle's address comes back once the search has come round, so a stale copy of a
    // is a valid handle again from here on.
    EXPECT_EQ(e, a);
    EXPECT_EQ(k7qCryptoSha1Init(), nullptr);
    for (auto h : {b, c, d, e}) k7qCryptoSha1Final(h, nullptr);
}

TEST_F(Sha1, FinishedAndForeignHandlesAreInvalid) {
    K7qCryptoSha1Handle h = k7qCryptoSha1Init();
    ASSERT_EQ(k7qCryptoSha1Update(h, "abc", 3), 0);
    uint8_t digest[20];
    ASSERT_EQ(k7qCryptoSha1Final(h, digest), 0);
    // Nothing of the message stays in a finished context.
    EXPECT_TRUE(AllZero(h, sizeof(sha1_ctx)));

    sha1_ctx foreign;
    struct Case {
        const char* what;
        K7qCryptoSha1Handle handle;
    };
    // Each refused call has its error taken at once, so the zero checked at the end speaks for the
    // two updates without data.
    for (const Case& c : {Case{"finished", h}, Case{"foreign", &foreign}, Case{"null", nullptr}}) {
        EXPECT_EQ(k7qCryptoSha1Final(c.handle, digest), 1) << c.what;
        auto error = TakeCryptoError();
        EXPECT_EQ(error.code, K7Q_ERR_PARAM) << c.what;
        EXPECT_EQ(error.detail.rfind("Invalid k7qSHA1 handle ", 0), 0u) << error.detail;
        EXPECT_EQ(k7qCryptoSha1Update(c.handle, "abc", 3), 1) << c.what;
        EXPECT_EQ(TakeCryptoError().code, K7Q_ERR_PARAM) << c.what;
        // No data to absorb: nothing is checked.
        EXPECT_EQ(k7qCryptoSha1Update(c.handle, "abc", 0), 0) << c.what;
        EXPECT_EQ(k7qCryptoSha1Update(c.handle, nullptr, 3), 0) << c.what;
        EXPECT_EQ(k7qCryptoGetError(), 0) << c.what;
    }
}

TEST_F(Sha1, DeviceStopReleasesOpenHandles) {
    K7qCryptoSha1Handle a = k7qCryptoSha1Init();
    K7qCryptoSha1Handle b = k7qCryptoSha1Init();
    k7qCryptoSha1Update(a, "secret", 6);
    k7qCryptoSha1Update(b, "secret", 6);
    CryptoStop();
    EXPECT_TRUE(AllZero(a, sizeof(sha1_ctx)));
    EXPECT_TRUE(AllZero(b, sizeof(sha1_ctx)));
    // The stop has already ended this handle, so final refuses it; the call after it drops the
    // error.
    EXPECT_EQ(k7qCryptoSha1Final(a, nullptr), 1);
    k7qCryptoGetError();
    ASSERT_EQ(CryptoStart(), 0);
    K7qCryptoSha1Handle h[4];
    // Four new handles can be had only if the stop freed both slots.
    for (auto& handle : h) EXPECT_NE(handle = k7qCryptoSha1Init(), nullptr);
    for (auto handle : h) k7qCryptoSha1Final(handle, nullptr);
}

}  // namespace
