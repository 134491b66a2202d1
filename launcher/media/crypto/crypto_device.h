// The crypto device (22): random numbers from the kernel, SHA-1 digests through four static
// contexts (one-shot and incremental), and RSA signature checks over the big integers.
// Calls nettle (SHA-1), getrandom(2), the big-integer library, the loader heap (padding
// blocks), the statics blocks and the error area.
#pragma once

#include <cstdint>

#include "api/k7q_crypto.h"

namespace k7q {

int32_t k7qCryptoGetError();
const char* k7qCryptoGetErrorString();
// 32 random bits; 0 with error 6 recorded when the kernel gives none.
uint32_t k7qCryptoRand();
// digest: 20 bytes. No data or a length of 0 is the empty message. 0 / 1.
int32_t k7qCryptoSha1(const void* data, uint32_t length, uint8_t* digest);
// Null when all four contexts are in use.
K7qCryptoSha1Handle k7qCryptoSha1Init();
int32_t k7qCryptoSha1Update(K7qCryptoSha1Handle handle, const void* data, uint32_t length);
// A null digest only releases the handle. 0 / 1.
int32_t k7qCryptoSha1Final(K7qCryptoSha1Handle handle, uint8_t* digest);
// PKCS #1 v1.5 check of a signature over a digest the caller computed; all numbers are
// unsigned big-endian bytes. 0 when it verifies, 1 otherwise.
int32_t k7qCryptoVerifyRsa(const uint8_t* signature, uint32_t signatureLength, const uint8_t* digest,
                           uint32_t digestLength, const uint8_t* modulus, uint32_t modulusLength,
                           const uint8_t* exponent, uint32_t exponentLength);

// Longest number (signature, digest, modulus, exponent) a check takes, in bytes: a
// 16384-bit key. Longer ones are refused as bad arguments, which bounds the work.
constexpr uint32_t kCryptoRsaMaxBytes = 2048;

// Device start and stop: the start clears the handle table once; the stop releases every
// open handle.
int CryptoStart();
void CryptoStop();

}  // namespace k7q
