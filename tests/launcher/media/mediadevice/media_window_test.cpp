/*
 * Creates a media window inside a recording parent and checks which mouse messages travel up to
 * it. A message sent to the media window should reach ParentProc with its point moved into the
 * parent's coordinates, and g_parent keeps the text of what arrived. The list is shared by the
 * whole file, so it has to be emptied before each message that is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/graphics/window/main_window.h"
#include "launcher/media/mediadevice/media_window.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"

namespace k7q {
namespace {

std::vector<std::string> g_parent;

// Records "message wParam x,y", with x from the low 16 bits of lParam and y from the next 16.
intptr_t ParentProc(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const uintptr_t l = static_cast<uintptr_t>(lParam);
    g_parent.push_back(std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(l & 0xFFFF) +
                       "," + std::to_string(l >> 16 & 0xFFFF));
    return 0;
}

class MediaWindow : public testing::GraphicsTest {
protected:
    void SetUp() override {
        Start("[K7Q]\n");
        ASSERT_EQ(MainWindowInit(), 0);
        ASSERT_TRUE(WindowClassRegister("mediaParent", ParentProc));
        parent_ = WindowCreateOnOS("mediaParent", "", 0x46000000, 0, 0, 400, 300, MainWindowHandle());
        ASSERT_NE(parent_, 0u);
        ASSERT_EQ(MainWindowSetShownChild(parent_, nullptr), 0);
        // Whatever the parent received while it was being created and shown must not count in a
        // test.
        g_parent.clear();
    }
    void TearDown() override {
        // This also runs when a test has already destroyed the window: the handle is then 0 and
        // the call just answers 0.
        MediaWindowDestroy(&media_);
        WindowClassUnregister("mediaParent");
        GraphicsTest::TearDown();
    }
    WindowHandle parent_ = 0;
    WindowHandle media_ = 0;
};

TEST_F(MediaWindow, ButtonsAndMotionReachTheParentInItsCoordinatesTheWheelDoesNot) {
    int owner = 0;
    ASSERT_EQ(MediaWindowCreate(&media_, "video", {100, 50, 160, 120}, &owner), 0);
    ASSERT_NE(media_, 0u);
    EXPECT_EQ(MediaWindowOwner(media_), &owner);
    // The media window sits at (100, 50) in its parent, so a press at its own (5, 5) is seen at
    // (105, 55).
    struct Row {
        uint32_t message;
        std::string parentSees;  // empty: nothing
    } rows[] = {
        {kMsgLButtonDown, "513 1 105,55"}, {kMsgLButtonUp, "514 1 105,55"}, {kMsgRButtonDown, "516 1 105,55"},
        {kMsgMButtonUp, "520 1 105,55"},   {kMsgMouseMove, "512 1 105,55"}, {kMsgMouseWheel, ""},
        {kMsgPaint, ""},
    };
    for (const Row& r : rows) {
        g_parent.clear();
        WindowSendMessage(media_, r.message, 1, PackPoint(5, 5));
        EXPECT_EQ(g_parent, r.parentSees.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.parentSees})
            << r.message;
    }
    // A second create replaces the window.
    WindowHandle first = media_;
    ASSERT_EQ(MediaWindowCreate(&media_, "video", {0, 0, 10, 10}, nullptr), 0);
    EXPECT_NE(media_, first);
    // The first window had &owner as its owner; once replaced, its old handle finds none.
    EXPECT_EQ(MediaWindowOwner(first), nullptr);
    EXPECT_EQ(MediaWindowDestroy(&media_), 1);
    EXPECT_EQ(media_, 0u);
    EXPECT_EQ(MediaWindowDestroy(&media_), 0);
}

}  // namespace
}  // namespace k7q
