// The game profile's cache hook against the root controller: a load with no folder keeps
// the data root and still asks the root to load again; a failed load asks nothing.
#include <gtest/gtest.h>

#include "game/clan/world/zone_model.h"
#include "game/shell/profile/profile.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "tests/game/shell/root_fixture.h"

namespace zu::test {
namespace {

class ProfileCacheLoad : public Root {
protected:
    void SetUp() override {
        Root::SetUp();
        com::brightkeel::sdk::CacheManager::init();
        downloadedDataRoot = "kept/";
        root->loadPending = false;
    }
    void TearDown() override {
        com::brightkeel::sdk::CacheManager::release();
        downloadedDataRoot.clear();
        Root::TearDown();
    }
};

TEST_F(ProfileCacheLoad, AnEmptyFolderKeepsTheRootAndStillReloads) {
    const ProfilePtr profile(static_cast<Profile*>(createProfile().raw()));
    profile->onCacheLoaded(0);
    EXPECT_FALSE(root->loadPending) << "a failed load on this device asks nothing";
    profile->onCacheLoaded(1);
    EXPECT_TRUE(root->loadPending);
    EXPECT_EQ(downloadedDataRoot, "kept/");
    root->OnUpdate(16);
    EXPECT_FALSE(root->loadPending) << "the next update ran the load";
}

}  // namespace
}  // namespace zu::test
