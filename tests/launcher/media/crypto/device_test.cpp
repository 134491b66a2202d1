/*
 * Tests the crypto device as a whole: its random words, its entries in the system API table, and
 * its stop through the subsystem layer with handles still open. The fixture has already started
 * the device directly, so the last test stops it first and lets the subsystem start bring it up.
 */
#include <gtest/gtest.h>
#include <nettle/sha1.h>

#include <cstring>

#include "api/system_api.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/subsystems/subsystems.h"
#include "tests/launcher/media/crypto/crypto_fixture.h"

using namespace k7q;

namespace {

using CryptoDevice = k7q::test::CryptoTest;

SystemApiFunction EntryNamed(const char* name) {
    for (uint32_t i = 0; i < kSystemApiCount; ++i)
        if (std::strcmp(kSystemApiNames[i], name) == 0) return SystemApiRawFunction(i);
    return nullptr;
}

TEST_F(CryptoDevice, RandomWordsVary) {
    uint32_t first = k7qCryptoRand();
    bool varied = false;
    // Uniform 32-bit words would repeat the first one eight times with a chance of 2^-256, so a
    // failure means a stuck source.
    for (int i = 0; i < 8 && !varied; ++i) varied = k7qCryptoRand() != first;
    EXPECT_TRUE(varied);
    EXPECT_EQ(k7qCryptoGetError(), 0);
}

TEST_F(CryptoDevice, TableEntriesAreTheDevice) {
    EXPECT_EQ(EntryNamed("k7qCryptoRand"), reinterpret_cast<SystemApiFunction>(&k7qCryptoRand));
    EXPECT_EQ(EntryNamed("k7qCryptoSha1Init"), reinterpret_cast<SystemApiFunction>(&k7qCryptoSha1Init));
    EXPECT_EQ(EntryNamed("k7qCryptoVerifyRsa"), reinterpret_cast<SystemApiFunction>(&k7qCryptoVerifyRsa));
    EXPECT_EQ(EntryNamed("k7qCryptoGetErrorString"),
              reinterpret_cast<SystemApiFunction>(&k7qCryptoGetErrorString));
}

TEST_F(CryptoDevice, SubsystemStopReleasesOpenHandles) {
    CryptoStop();
    DeviceWiringInstall();
    ASSERT_EQ(SubsystemsStart(kSubsystemCrypto), 0);
    EXPECT_TRUE(SubsystemIsEnabled(kSubsystemCrypto));
    K7qCryptoSha1Handle h[4];
    for (auto& handle : h) ASSERT_NE(handle = k7qCryptoSha1Init(), nullptr);
    k7qCryptoSha1Update(h[0], "secret", 6);
    SubsystemsStop(kSubsystemCrypto | kSubsystemDeviceCore);
    EXPECT_FALSE(SubsystemIsEnabled(kSubsystemCrypto));
    // The handles are read after the stop, so their storage must outlive it; zeros mean the
    // absorbed bytes are gone.
    uint8_t zero[sizeof(sha1_ctx)] = {};
    EXPECT_EQ(std::memcmp(h[0], zero, sizeof(zero)), 0);
    ASSERT_EQ(CryptoStart(), 0);
    // Four is the limit, so four new handles need all the old slots freed.
    for (auto& handle : h) EXPECT_NE(handle = k7qCryptoSha1Init(), nullptr);
    for (auto handle : h) k7qCryptoSha1Final(handle, nullptr);
}

}  // namespace
