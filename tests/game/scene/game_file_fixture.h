// Game files through the module's C library layer over the launcher's file device, with
// ram:// and rom:// over temporary folders.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/scene/save/save_file.h"
#include "tests/engine/core/crt/crt_fixture.h"
#include "tools/sceneasm/sceneasm.h"

namespace scene_test {

using namespace wymr;

// The scene file the assembler makes of source (a failure of the test when it refuses it).
inline std::vector<uint8_t> SceneFileBytes(const std::string& source) {
    sceneasm::SceneImage image;
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(sceneasm::Assemble(source, image, error)) << error;
    EXPECT_TRUE(sceneasm::WriteSceneFile(image, bytes, error)) << error;
    return bytes;
}

class GameFileTest : public zu::test::CrtTest {
protected:
    void TearDown() override {
        SaveFileBind(nullptr);
        zu::test::CrtTest::TearDown();
    }
    void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        Put(base_ / path, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<uint8_t> GetBytes(const std::string& path) {
        std::string text = Get(base_ / path);
        return std::vector<uint8_t>(text.begin(), text.end());
    }
};

}  // namespace scene_test
