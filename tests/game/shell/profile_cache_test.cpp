// The game profile's cache hook against the root controller: a load takes over the cache's
// folder as the data root and asks the root to load again; a failed load asks nothing.
#include <gtest/gtest.h>

#include <string>

#include "game/clan/world/zone_model.h"
#include "game/shell/profile/profile.h"
#include "sdk/app/sdk_wiring.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "tests/game/shell/root_fixture.h"

namespace zu::test {
namespace {

class ProfileCacheLoad : public Root {
protected:
    void SetUp() override {
        Root::SetUp();
        com::brightkeel::sdk::installSdkWiring();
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

TEST_F(ProfileCacheLoad, ALoadTakesOverTheCacheFolderAndReloads) {
    const ProfilePtr profile(static_cast<Profile*>(createProfile().raw()));
    profile->onCacheLoaded(0);
    EXPECT_FALSE(root->loadPending) << "a failed load on this device asks nothing";
    EXPECT_EQ(downloadedDataRoot, "kept/");
    profile->onCacheLoaded(1);
    EXPECT_TRUE(root->loadPending);
    const qmt::lang::DStringPtr folder = com::brightkeel::sdk::CacheManager::getCacheDir();
    ASSERT_TRUE(folder && folder->length() > 0);
    const qmt::lang::DbyteArrayPtr bytes = folder->getBytesUTF8(false);
    EXPECT_EQ(downloadedDataRoot, std::string(reinterpret_cast<const char*>(bytes->data()), size_t(bytes->length())));
    root->OnUpdate(16);
    EXPECT_FALSE(root->loadPending) << "the next update ran the load";
}

}  // namespace
}  // namespace zu::test
