// Game files through the module's C library layer over the launcher's file device, with
// ram:// and rom:// over temporary folders.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/scene/save/save_file.h"
#include "tests/engine/core/crt/crt_fixture.h"

namespace scene_test {

using namespace wymr;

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
