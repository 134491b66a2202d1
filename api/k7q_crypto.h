// The k7qCrypto family: SHA-1 handles and digests, and the device's own error codes.
#pragma once

#include <cstdint>

// A SHA-1 handle is the address of one of the device's four contexts; null is never one.
using K7qCryptoSha1Handle = void*;

constexpr uint32_t K7Q_CRYPTO_SHA1_DIGEST_SIZE = 20;
constexpr int32_t K7Q_CRYPTO_SHA1_HANDLE_COUNT = 4;

// Besides the shared codes PARAM (1), TOO_MANY (2) and DEVICE (6); named, never recorded.
enum K7qCryptoErrorCode : int32_t {
    K7Q_CRYPTO_ERR_INVALID_SIG = 1000,
    K7Q_CRYPTO_ERR_SIG_CHECK = 1001,
};
