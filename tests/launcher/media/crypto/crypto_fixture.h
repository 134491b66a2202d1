// A thread that records errors, and the crypto device's last error as code and detail.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "launcher/core/errors/errors.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/media/crypto/crypto_device.h"

namespace k7q::test {

struct CryptoError {
    int32_t code;
    std::string detail;  // what follows " - " in the error text, empty when none
};

inline CryptoError TakeCryptoError() {
    std::string text = k7qCryptoGetErrorString();
    int32_t code = k7qCryptoGetError();
    if (code == 0) return {0, ""};
    size_t dash = text.find(" - ");
    return {code, dash == std::string::npos ? "" : text.substr(dash + 3)};
}

class CryptoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        ASSERT_EQ(CryptoStart(), 0);
        k7qCryptoGetError();
    }
    void TearDown() override {
        CryptoStop();
        ErrorRecordingLower();
        ThreadRecordRelease();
    }
};

}  // namespace k7q::test
