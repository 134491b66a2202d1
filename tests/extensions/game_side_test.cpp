/*
 * Binds the game side to a table filled by the running launcher, then walks each extension block's
 * slots and calls some forwarders. SetUp's order counts: the launcher loads its modules, the table
 * is filled and bound, and the stubs are reset before a test touches a block. TearDown resets the
 * stubs again before it frees the table they were bound to.
 */
#include <string>

#include "engine/core/api.h"
#include "engine/core/ext_stubs.h"
#include "launcher/core/apitable/system_api_table.h"
#include "tests/extensions/launcher_fixture.h"

namespace k8qtest {
namespace {

// The game module's extension blocks filled from the registered modules: their slot counts
// agree, and the forwarders reach the modules' own answers.
class GameSide : public LauncherWithExtensions {
protected:
    void SetUp() override {
        LauncherWithExtensions::SetUp();
        ASSERT_TRUE(k7q::SystemApiTableFill(&table_));
        ASSERT_EQ(zu::ApiBind(&table_), nullptr);
        zu::ExtStubsReset();
    }
    void TearDown() override {
        zu::ExtStubsReset();
        k7q::SystemApiTableFree(&table_);
        LauncherWithExtensions::TearDown();
    }
    k7q::SystemApiTable table_{};
};

TEST_F(GameSide, BlocksOfTheFourModulesLoad) {
    for (zu::ExtId ext : {zu::kExtDeviceInfo, zu::kExtReadString, zu::kExtGAnalytics, zu::kExtSharedProperties}) {
        EXPECT_TRUE(zu::ExtLoadSilently(ext)) << zu::kExtInfo[ext].name;
        for (uint32_t slot = 0; slot < zu::kExtInfo[ext].slots; ++slot)
            EXPECT_NE(zu::ExtSlot(ext, static_cast<int>(slot)), nullptr) << zu::kExtInfo[ext].name << " " << slot;
    }
}

TEST_F(GameSide, DeviceInfoForwardersGiveTheModulesAnswers) {
    EXPECT_TRUE(zu::k8qDeviceInfoAvailable());
    // 16 × 2^30, which does not fit in 32 bits, so the forwarder has to carry a 64-bit result.
    EXPECT_EQ(zu::k8qDeviceInfoGetFreeSpace(0), 17179869184);
    EXPECT_EQ(zu::k8qDeviceInfoGetFreeSpace(1), -1);
    ScopedEnv xdg("XDG_DATA_HOME", "/var/games");
    char path[64] = {};
    // The length counts the terminator: "/var/games" is 10 characters, so 11.
    EXPECT_EQ(zu::k8qDeviceInfoGetAppDataPath(path, sizeof(path)), 11);
    EXPECT_EQ(std::string(path), "/var/games");
    // Called by slot number with no arguments; -1 is also what the module itself answers in slot
    // 2.
    EXPECT_EQ(zu::ExtCall<int32_t>(zu::kExtSharedProperties, 2), -1);
}

}  // namespace
}  // namespace k8qtest
