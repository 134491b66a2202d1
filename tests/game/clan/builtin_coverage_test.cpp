// The built-ins that the opcode list names are exactly the opcodes with a handler once the
// game's rules are installed: one that goes away, or one installed without a name, shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/words/scene_words.h"
#include "game/scene/interp/scene_interpreter.h"

using namespace wymr;

namespace {

std::string Hex(const std::vector<uint16_t>& ops) {
    std::ostringstream s;
    s << std::hex << std::uppercase;
    for (uint16_t op : ops) s << "0x" << op << ", ";
    return s.str();
}

}  // namespace

TEST(SceneBuiltinCoverage, HandlersMatchTheOpcodeList) {
    InstallSceneFlow();
    std::vector<uint16_t> missing, unnamed;
    int listed = 0;
    for (uint16_t op = 0; op < 0x1000; ++op) {
        const bool named = IsSceneBuiltinOpcode(op);
        listed += named;
        if (named && !HasSceneBuiltin(op)) missing.push_back(op);
        // The statement words 0x201-0x260 run in the interpreter itself.
        if (!named && op >= 0x600 && HasSceneBuiltin(op)) unnamed.push_back(op);
    }
    EXPECT_EQ(listed, 325);
    EXPECT_EQ(Hex(missing), "");
    EXPECT_EQ(Hex(unnamed), "");
}
