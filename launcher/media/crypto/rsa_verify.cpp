// RSA signature check after PKCS #1 v1.5: M = s^e mod n must equal the encoding of the
// caller's digest, with the SHA-1 DigestInfo (00 01 FF..FF 00 DigestInfo digest) or
// without it (00 01 FF..FF 00 digest), each L bytes long. One check is one complete
// big-integer run; every value is released in the step that made it.
#include "launcher/media/crypto/crypto_device.h"

#include <cstring>
#include <initializer_list>

#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/media/crypto/bigint.h"

namespace k7q {
namespace {

// The DER DigestInfo of a SHA-1 digest, then room for the 20 digest bytes.
constexpr uint8_t kSha1DigestInfo[35] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                         0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
constexpr uint32_t kSha1DigestLength = 20;
// Bytes of each form besides its FF run and the digest: 00 01 and 00, and the DigestInfo.
constexpr uint32_t kFrameWithInfo = 18;
constexpr uint32_t kFrameBare = 3;

// The L-byte block 00 01, then the FF run, zero elsewhere (the caller has checked that the
// run fits). The permanent zero when the loader heap has no room; it reports that itself.
bigint* PaddingBlock(uint32_t length, uint32_t ffCount) {
    auto* block = static_cast<uint8_t*>(LoaderHeapAlloc(length));
    if (!block) return bint_from_bytes(nullptr, 0);
    block[1] = 0x01;
    std::memset(block + 2, 0xFF, ffCount);
    bigint* value = bint_from_bytes(block, static_cast<int32_t>(length));
    LoaderHeapFree(block);
    return value;
}

// Whether m equals digest + block (+ the DigestInfo); takes over one reference to each.
// A modulus too short for the form leaves no FF byte, and then the form never matches.
bool MatchesForm(bigint* m, bigint* digest, uint32_t digestLength, uint32_t modulusLength, bool withInfo) {
    uint32_t frame = withInfo ? kFrameWithInfo : kFrameBare;
    if (modulusLength <= digestLength + frame) {
        bint_free(m);
        bint_free(digest);
        return false;
    }
    bigint* expected = bint_add(digest, PaddingBlock(modulusLength, modulusLength - digestLength - frame));
    if (withInfo)
        expected = bint_add(expected, bint_from_bytes(kSha1DigestInfo, sizeof(kSha1DigestInfo)));
    return bint_compare(m, expected) == 0;
}

bool AnyOutOfRange(std::initializer_list<uint32_t> lengths, uint32_t* bad) {
    for (uint32_t length : lengths)
        if (length > kCryptoRsaMaxBytes) {
            *bad = length;
            return true;
        }
    return false;
}

}  // namespace

int32_t k7qCryptoVerifyRsa(const uint8_t* signature, uint32_t signatureLength, const uint8_t* digest,
                           uint32_t digestLength, const uint8_t* modulus, uint32_t modulusLength,
                           const uint8_t* exponent, uint32_t exponentLength) {
    if (!signature || !digest || !modulus || !exponent || signatureLength == 0 || digestLength == 0 ||
        modulusLength == 0 || exponentLength == 0) {
        ErrorRecord(K7Q_DEVICE_CRYPTO, K7Q_ERR_PARAM, kErrorPriority);
        return 1;
    }
    uint32_t bad = 0;
    if (AnyOutOfRange({signatureLength, digestLength, modulusLength, exponentLength}, &bad)) {
        ErrorRecord(K7Q_DEVICE_CRYPTO, K7Q_ERR_PARAM, kErrorPriority, "k7qCryptoVerifyRsa length %u", bad);
        return 1;
    }

    bint_initialize();
    bigint* s = bint_from_bytes(signature, static_cast<int32_t>(signatureLength));
    bigint* d = bint_from_bytes(digest, static_cast<int32_t>(digestLength));
    bigint* n = bint_from_bytes(modulus, static_cast<int32_t>(modulusLength));
    bigint* e = bint_from_bytes(exponent, static_cast<int32_t>(exponentLength));

    bool verified = false;
    // A signature is a number below the modulus; without this, s + n would verify too.
    if (bint_compare(bint_copy(s), bint_copy(n)) < 0) {
        bigint* m = bint_mod_power(s, e, bint_copy(n));
        // The DigestInfo names a 20-byte digest: with any other length there is no such
        // encoding to compare with.
        if (digestLength == kSha1DigestLength)
            verified = MatchesForm(bint_copy(m), bint_copy(d), digestLength, modulusLength, true);
        if (!verified) verified = MatchesForm(bint_copy(m), bint_copy(d), digestLength, modulusLength, false);
        bint_free(m);
    } else {
        bint_free(s);
        bint_free(e);
    }
    bint_free(d);
    bint_free(n);
    bint_terminate();
    return verified ? 0 : 1;
}

}  // namespace k7q
