// The C library layer bound to the launcher's own table, with the file device over
// temporary rom:// and ram:// folders and the memory device started.
#pragma once

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "launcher/core/config/config.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/apitable/system_api_table.h"
#include "tests/launcher/core/files/file_fixture.h"

namespace zu::test {

class CrtTest : public k7q::test::FileTest {
protected:
    void SetUp() override {
        k7q::test::FileTest::SetUp();
        k7q::ConfigDeviceStart();
        k7q::ConfigParseText(settings_.data(), settings_.size(), "test");
        k7q::SubsystemSetHandlers(k7q::kSubsystemMemory, k7q::MemoryStart, k7q::MemoryStop);
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemMemory), 0);
        ASSERT_TRUE(k7q::SystemApiTableFill(&table_));
        ApiBind(&table_);
        ExtStubsReset();
        ThreadsReset();
        SocketsReset();
        ConsoleReset();
        CrtStart();
    }
    void TearDown() override {
        ConsoleReset();
        CrtEnd();
        k7q::SubsystemsStop(k7q::kSubsystemMemory);
        k7q::SubsystemSetHandlers(k7q::kSubsystemMemory, nullptr, nullptr);
        k7q::ConfigDeviceStop();
        k7q::SystemApiTableFree(&table_);
        k7q::test::FileTest::TearDown();
    }

    std::string settings_;
    k7q::SystemApiTable table_{};
};

}  // namespace zu::test
