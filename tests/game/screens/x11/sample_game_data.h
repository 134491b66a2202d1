// The built sample data as the game uses it in a frame test: the template classes, the game
// group with its stylesheet, fonts and colours, the world content, and pictures read from the
// data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "tests/game/screens/sample_group.h"

namespace zu::test {

// The built data folder.
inline std::filesystem::path SampleDataFolder() {
    return std::filesystem::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
}

// Call with ASSERT_NO_FATAL_FAILURE; the caller removes the template classes and empties the
// data root when it ends.
// group: the game's group for the window's screen class (WyMR1024 for a 4:3 window).
inline void LoadSampleGameData(const char* group = "WyMR.group") {
    const std::filesystem::path data = SampleDataFolder();
    wymr::downloadedDataRoot = "raw://" + (data / "WyMr").string();
    ASSERT_NE(LoadGameGroup(("raw://" + (data / group).string()).c_str()), nullptr) << ZuResLastLoadError();
    ASSERT_TRUE(wymr::LoadWorldContent(("raw://" + (data / "WyMr/world.txt").string()).c_str()))
        << wymr::WorldContentError();
}

}  // namespace zu::test
