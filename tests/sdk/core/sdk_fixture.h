// SDK tests: the SDK's wiring, fresh file folders per test (the framework I/O fixture), the
// CRC tables, the null marker, the Utils digits and a masking integer set up as SDK start-up
// would.
#pragma once

#include "sdk/app/sdk_wiring.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "tests/framework/io/io_fixture.h"

namespace bk = com::brightkeel::sdk;

namespace qmt::test {

class SdkTest : public IoTest {
protected:
    void SetUp() override {
        IoTest::SetUp();
        bk::installSdkWiring();
        bk::BKLib::initConstants();
        bk::CRC32::initTables();
        bk::DataOutputStreamEx::initNullMarker();
        bk::Utils::init();
    }
    void TearDown() override {
        bk::Utils::releaseStatics();
        bk::DataOutputStreamEx::releaseNullMarker();
        bk::CRC32::releaseTables();
        bk::BKLib::releaseStatics();
        IoTest::TearDown();
    }
    static std::string hex(const lang::DbyteArrayPtr& b) {
        std::string out;
        static const char d[] = "0123456789ABCDEF";
        for (uint8_t x : bytesOf(b)) out += d[x >> 4], out += d[x & 15];
        return out;
    }
};

}  // namespace qmt::test
