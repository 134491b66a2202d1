// The GL state record on the fake GL: the version texts it understands, and a record that
// selects nothing leaves GL alone.
#include "framework/ostrel/src/gles/microedition/lcdui/gl_state.h"
#include "tests/framework/midlet/midlet_fixture.h"

namespace qmt::test {
namespace {

using microedition::lcdui::DGLState;

TEST(GlState, TheMajorVersionIsReadFromTheVersionText) {
    struct Case {
        const char* text;
        int32_t major;
    };
    const Case cases[] = {{"OpenGL ES 2.0 Mesa 22.3.6", 2}, {"OpenGL ES-CM 1.1 Mesa", 1},
                          {"OpenGL ES 3.2", 3},           {"2.1 APPLE-18.5.9", 2},
                          {"APPLE 2.1", -1},              {"OpenGL 4.6", -1},
                          {"OpenGL ES", -1},              {nullptr, -1}};
    for (const Case& c : cases) EXPECT_EQ(DGLState::majorFromVersionText(c.text), c.major) << (c.text ? c.text : "null");
}

class GlStateFake : public MidletTest {};

TEST_F(GlStateFake, AnEmptySelectionTouchesNothing) {
    DGLState state;
    Rec().ResetCounts();
    state.save(0, 0);
    state.restore();
    EXPECT_EQ(Rec().GlCalls(), 0);
    EXPECT_EQ(DGLState::getMajorVersion(), 2) << "from the system property";
}

// On GL ES 2 the fixed pipeline's groups are left out, and the units are put back after
// the other groups, with the active unit selected again last.
TEST_F(GlStateFake, AFrameRecordOnGlEs2RestoresInItsOrder) {
    DGLState state;
    state.save(0xFCDABB7Bu, 0xCFu);
    Rec().ResetCounts();
    Rec().SetLogging(true);
    state.restore();
    Rec().SetLogging(false);
    std::vector<std::string> log;
    for (const std::string& name : Rec().Log())
        if (name.rfind("gl", 0) == 0 && name.rfind("glGet", 0) != 0 && name != "glIsTexture") log.push_back(name);
    // Blend, its factors, clear colour, colour mask, cull face, depth function, depth test,
    // depth mask, scissor box and test, viewport; unit 1 (nothing of it on GL ES 2), unit 0's
    // binding, the active unit.
    const std::vector<std::string> expected = {
        "glEnable",    "glBlendFuncSeparate", "glClearColor",    "glColorMask",     "glEnable",
        "glDepthFunc", "glEnable",            "glDepthMask",     "glScissor",       "glEnable",
        "glViewport",  "glActiveTexture",     "glActiveTexture", "glBindTexture",   "glActiveTexture"};
    EXPECT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size() && i < expected.size(); ++i)
        EXPECT_TRUE(log[i] == expected[i] || (expected[i] == "glEnable" && log[i] == "glDisable"))
            << i << ": " << log[i] << " for " << expected[i];
}

}  // namespace
}  // namespace qmt::test
