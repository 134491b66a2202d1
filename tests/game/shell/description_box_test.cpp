// The description box without a screen: placement per side, layout and screen class, the
// automatic tail, the labels, the render through the render-to-texture queue (its draws
// captured: pieces, tail corners per side), the press and the box's own picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/widgets/description_box.h"
#include "tests/engine/ui/widget/widget_fixture.h"
#include "tests/game/shell/post_log.h"

using namespace wymr;

namespace zu::test {
namespace {

using DBox = DescriptionBox;
using DLayout = DescriptionBox::ScreenLayout;

// The large flag and the device class are separate: the normal and the large screen both use the
// large layout and differ only in class and size. Placement depends on both, so neither can stand
// in for the other.
constexpr DLayout kNormalScreen{true, kDeviceNormal, 1280, 800}, kLargeScreen{true, kDeviceLarge, 1024, 768},
    kSmallScreen{false, kDeviceSmall, 480, 320};

// The small widths are four fifths of the large ones, cut to whole numbers: 203 gives 162.4 and so
// 162. A style with no width of its own, here 0, gets the 225 of style 80. Of the styles tried,
// only 65 takes the "l_" pieces; 71 and 80 share the "d_" ones.
TEST(DescriptionPlacement, WrapWidthsByStyleAndLayout) {
    struct Case {
        int style;
        bool large;
        int32_t width;
    } cases[] = {{65, true, 203}, {71, true, 200}, {80, true, 225}, {0, true, 225},
                 {65, false, 162}, {71, false, 160}, {80, false, 180}};
    for (const Case& c : cases) EXPECT_EQ(DBox::wrapWidth(c.style, c.large), c.width) << c.style << " " << c.large;
    EXPECT_EQ(DBox::pieceName(65, DBox::kAnchor), "l_anchor");
    EXPECT_EQ(DBox::pieceName(80, DBox::kLeftTop), "d_left_top");
    EXPECT_EQ(DBox::pieceName(71, DBox::kCenter), "d_center");
}

// Above and below, the frame is centred on the point: 640 - 255 / 2 = 513, and a tail offset of 12
// moves it on to 501. The tail adds 10 to the height, so a box above 300 starts at 300 - 59 = 241.
// Beside the point it is centred vertically instead, 300 - 49 / 2 = 276, and stops 2 short of the
// bottom: 800 - 49 - 2 = 749.
TEST(DescriptionPlacement, BySideLayoutAndClass) {
    // Style 80 with a text 20 high: a frame of 255 x 49 on large layouts, 210 x 49 on small.
    struct Case {
        const char* name;
        DLayout layout;
        int side;
        // The offset shifts the box and not the point. Only the box above treats the left edge by
        // class: on class 0 it may start at -117, or at -30 with the automatic tail, while the
        // other classes hold it at 0.
        int32_t x, y, tail;
        // A title 20 high lowers the text by 18, from 24 to 42 below the point and from 14 to 32
        // without a tail. The frame's height stays the same.
        bool titled;
        DBox::Placement want;
    } cases[] = {
        {"above, small, near the left", kSmallScreen, 2, 10, 200, 0, false, {0, 141, 210, 59, 15, 14}},
        {"above, small, near the right", kSmallScreen, 2, 470, 200, 0, false, {268, 141, 210, 59, 15, 14}},
        {"above, class 0, automatic tail", kNormalScreen, 2, 10, 300, -1, false, {-30, 241, 255, 59, 15, 14}},
        {"above, class 1, automatic tail", kLargeScreen, 2, 10, 300, -1, false, {0, 241, 255, 59, 15, 14}},
        {"above, class 0, no tail offset", kNormalScreen, 2, 10, 300, 0, false, {-117, 241, 255, 59, 15, 14}},
        {"above, class 0, tail offset 12", kNormalScreen, 2, 640, 300, 12, false, {501, 241, 255, 59, 15, 14}},
        // Past the right edge the box ends 2 short of it: 1280 - 255 - 2.
        {"above, near the right", kNormalScreen, 2, 1270, 300, 0, false, {1023, 241, 255, 59, 15, 14}},
        {"above, near the right, large", kLargeScreen, 2, 1000, 300, 0, false, {767, 241, 255, 59, 15, 14}},
        {"below, near the left", kNormalScreen, 3, 10, 300, 0, false, {0, 300, 255, 59, 15, 24}},
        {"below, near the right", kSmallScreen, 3, 470, 100, 0, false, {268, 100, 210, 59, 15, 24}},
        {"below, near the right, large", kLargeScreen, 3, 1000, 100, 0, false, {767, 100, 255, 59, 15, 24}},
        {"below, titled", kNormalScreen, 3, 640, 300, 0, true, {513, 300, 255, 59, 15, 42}},
        {"right of the point", kNormalScreen, 0, 100, 300, 0, false, {100, 276, 235, 49, 25, 14}},
        {"right of the point, low", kNormalScreen, 0, 100, 790, 0, false, {100, 749, 235, 49, 25, 14}},
        {"right of the point, off the left", kNormalScreen, 0, -5, 300, 0, false, {2, 276, 235, 49, 25, 14}},
        {"right of the point, off the right", kSmallScreen, 0, 400, 100, 0, false, {288, 76, 190, 49, 25, 14}},
        {"left of the point", kNormalScreen, 1, 600, 300, 0, false, {298, 276, 235, 49, 15, 14}},
        {"left of the point, off the left", kNormalScreen, 1, 100, 300, 0, false, {2, 276, 235, 49, 15, 14}},
        {"left of the point, tail offset 8", kNormalScreen, 1, 600, 300, 8, false, {290, 276, 235, 49, 15, 14}},
        {"no tail", kNormalScreen, -1, 100, 300, 0, false, {100, 276, 235, 49, 15, 14}},
        {"no tail, titled", kNormalScreen, -1, 100, 300, 0, true, {100, 276, 235, 49, 15, 32}},
    };
    for (const Case& c : cases) {
        const DBox::Placement p = DBox::place(80, c.x, c.y, c.side, c.tail, 20, c.titled, 20, c.layout);
        // All six numbers are compared as one vector, so a failure prints the whole placement and
        // not just the first wrong part.
        EXPECT_EQ(std::vector<int32_t>({p.x, p.y, p.width, p.height, p.textX, p.textY}),
                  std::vector<int32_t>({c.want.x, c.want.y, c.want.width, c.want.height, c.want.textX, c.want.textY}))
            << c.name;
    }
}

class DescriptionBoxes : public WidgetView {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        // Requests and calls other tests left queued go first.
        while (CRenderToTexture::instance().hasPending()) CRenderToTexture::instance().Render();
        // The calls are run a fixed eight times, since unlike the request queue this loop has no
        // test for being empty.
        for (int i = 0; i < 8; ++i) CDeferredCalls::instance().update();
        // Boxes are placed for the layout of the running device, so the tests work out their
        // expected places from it instead of using fixed numbers.
        layout_ = DLayout::current();
        auto* group = new CZuResGroup();
        // The pieces must lie in the group of this name, under the names that pieceName() gives,
        // because the box looks them up there when it is built.
        group->SetName(resGroupName());
        ZuResManager()->AddGroup(group);
        for (int style : {65, 80}) {
            for (int i = 0; i < DBox::kPieceCount; ++i) {
                auto* t = new CZuTexture();
                const bool anchor = i == DBox::kAnchor;
                // The tail is 20 x 16 and the other pieces are 10 x 10. The positions expected in
                // the render tests depend on these sizes.
                t->image.width = anchor ? 20 : 10;
                t->image.height = anchor ? 16 : 10;
                t->flags |= kTexUploaded;
                t->SetName(DBox::pieceName(style, DBox::Piece(i)).c_str());
                group->AddRes("CZuTexture", t);
                // Only the pieces of style 80 are remembered. The light ones exist just so that a
                // style 65 box can find its own, and Of() never matches them.
                if (style == 80) pieces_[i] = t;
            }
        }
    }
    void TearDown() override {
        while (CRenderToTexture::instance().hasPending()) CRenderToTexture::instance().Render();
        WidgetView::TearDown();
    }
    // A box held by the view, as a screen holds it.
    DBox* Hold(DBox* box) {
        // From here on the box belongs to the element tree. Boxes kept in a unique_ptr must not
        // come through here, or they would have two owners.
        view_->GetRoot()->AddChild(box);
        return box;
    }
    // Runs the queue's request for the box, with its draws captured.
    std::vector<Draw> Render() {
        // The list is emptied first, so the result holds the draws of this one call and nothing
        // from an earlier box.
        Draws().clear();
        CRenderToTexture::instance().Render();
        std::vector<Draw> out = Draws();
        ZuGxResetFrame();
        return out;
    }
    // A drawn quad's corners in drawing order, in pixels (the box draws whole pixels).
    static std::vector<CZuVec2> Corners(const Draw& d) {
        std::vector<CZuVec2> out;
        for (size_t i = 0; i < 4 && i < d.screen.size(); ++i) out.push_back({d.screen[i].x, d.screen[i].y});
        return out;
    }
    // Tells the pieces apart by the texture pointer in the first slot, so draws without a material
    // or with other textures are passed over.
    std::vector<Draw> Of(const std::vector<Draw>& draws, DBox::Piece piece) {
        std::vector<Draw> out;
        for (const Draw& d : draws)
            if (d.material && d.material->textures[0] == pieces_[piece]) out.push_back(d);
        return out;
    }
    DLayout layout_{};
    CZuTexture* pieces_[DBox::kPieceCount] = {};
};

// The constructor already finds the textures, makes the labels, sets the position and queues one
// render request; the labels are not children yet. The expected place uses a text height of 0, so
// below the point the height is 29 + 10 = 39.
TEST_F(DescriptionBoxes, ConstructionPlacesAndLabelsTheBox) {
    std::unique_ptr<DBox> box(new DBox("Orlanth rules the storm.", 80, 200, 150, 3));
    const int32_t w0 = DBox::wrapWidth(80, layout_.large);
    const DBox::Placement p = DBox::place(80, 200, 150, 3, 0, 0, false, 0, layout_);
    EXPECT_EQ(box->GetPos(), (CZuVec2{p.x, p.y}));
    EXPECT_EQ(box->GetSize(), (CZuVec2{w0 + 30, 39})) << "no font in this test: a text of height 0";
    EXPECT_EQ(box->origin, (CZuSVec2{int16_t(p.x), int16_t(p.y)}));
    EXPECT_EQ(box->tailOffset, 0);
    EXPECT_EQ(box->text, "Orlanth rules the storm.");
    ASSERT_NE(box->textLabel, nullptr);
    EXPECT_EQ(box->titleLabel, nullptr) << "no title";
    EXPECT_STREQ(box->textLabel->GetCaption(), "Orlanth rules the storm.");
    EXPECT_EQ(box->textLabel->GetPos(), (CZuVec2{15, 24}));
    CZuColour colour{};
    CZuUILabel::GetTextColour(box->textLabel, &colour);
    EXPECT_EQ(colour, (CZuColour{255, 255, 255, 255}));
    EXPECT_EQ(box->GetNumChildren(), 0u) << "the labels join at the first render";
    EXPECT_EQ(box->textures[DBox::kAnchor], pieces_[DBox::kAnchor]);
    EXPECT_EQ(box->textures[DBox::kCenter], pieces_[DBox::kCenter]);
    EXPECT_EQ(CRenderToTexture::instance().size(), 1u);

    // The light style has black text where the dark one has white, and a grey title.
    std::unique_ptr<DBox> light(new DBox("Ernalda", 65, 200, 150, 2, "Ernaldori", 0));
    CZuUILabel::GetTextColour(light->textLabel, &colour);
    EXPECT_EQ(colour, (CZuColour{0, 0, 0, 255}));
    ASSERT_NE(light->titleLabel, nullptr);
    EXPECT_STREQ(light->titleLabel->GetCaption(), "Ernaldori");
    EXPECT_EQ(light->titleLabel->GetPos(), (CZuVec2{15, 12}));
    CZuUILabel::GetTextColour(light->titleLabel, &colour);
    EXPECT_EQ(colour, (CZuColour{0x82, 0x82, 0x82, 0xFF}));
    // A title of height 0 puts the text at 12, 2 higher than the 14 of an untitled box. The same 2
    // makes a title of 20 lower it by only 18.
    EXPECT_EQ(light->textLabel->GetPos().y, 12) << "below a title of height 0";
    EXPECT_NE(light->textures[DBox::kAnchor], pieces_[DBox::kAnchor]) << "the light frame's own pieces";
    // An empty title counts as none, just like null: no label is made and the text keeps its place
    // at 14.
    std::unique_ptr<DBox> untitled(new DBox("x", 80, 200, 150, 2, "", 0));
    EXPECT_EQ(untitled->titleLabel, nullptr);
    EXPECT_EQ(untitled->textLabel->GetPos(), (CZuVec2{15, 14}));
}

// The box starts half its height, 29 / 2 = 14, above the point. That gives -10, -1 and 186 for the
// three points; the first two are raised to 0.
TEST_F(DescriptionBoxes, TheAutomaticTailKeepsTheBoxOnTheScreen) {
    // Boxes 29 high beside points near the top would start above the screen: they move down
    // to 0 and their tails up by as much, but by no more than 15 - 29/2 (truncated: 0).
    std::unique_ptr<DBox> top(new DBox("x", 80, 100, 4, 0, nullptr, DBox::kAutomaticTail));
    EXPECT_EQ(top->GetPos().y, 0);
    EXPECT_EQ(top->tailOffset, 0) << "4 - 14 = -10 passes 29/2 - 10";
    std::unique_ptr<DBox> near(new DBox("x", 80, 100, 13, 0, nullptr, DBox::kAutomaticTail));
    EXPECT_EQ(near->GetPos().y, 0);
    EXPECT_EQ(near->tailOffset, -1) << "13 - 14 = -1, within the side";
    std::unique_ptr<DBox> low(new DBox("x", 80, 100, 200, 0, nullptr, DBox::kAutomaticTail));
    EXPECT_EQ(low->GetPos().y, 200 - 14);
    EXPECT_EQ(low->tailOffset, DBox::kAutomaticTail) << "nothing to shift: the tail keeps the value it was given";
}

// Rendering fills a surface, and the picture shows that surface's texture. The picture has to be
// the first child, as children drawn later lie over it; the labels join after it.
TEST_F(DescriptionBoxes, TheRenderDrawsTheFrameAndShowsThePictureUnderTheLabels) {
    DBox* box = Hold(new DBox("A text", 80, 200, 150, 0, "Title", 0));
    const std::vector<Draw> draws = Render();
    // The frame starts 20 in from the left of its own picture, which leaves room for the tail on
    // side 0, and 10 down from the top.
    EXPECT_EQ(box->origin, (CZuSVec2{20, 10}));
    ASSERT_NE(box->picture, nullptr);
    ASSERT_NE(box->surface(), nullptr);
    EXPECT_EQ(box->picture->GetTexture(), box->surface()->texture);
    ASSERT_EQ(box->GetNumChildren(), 3u);
    EXPECT_EQ(box->GetChild(0), box->picture);
    EXPECT_EQ(box->GetChild(1), box->titleLabel);
    EXPECT_EQ(box->GetChild(2), box->textLabel);
    // Four corners, the fill, two left pieces, the tail, and one piece on each other edge.
    EXPECT_EQ(draws.size(), 11u);
    const int32_t W = box->size.x, H = box->size.y;
    // The fill lies 5 inside the frame: with the origin at (20, 10) it runs from (25, 15) to (20 +
    // W - 5, 10 + H - 5).
    ASSERT_EQ(Of(draws, DBox::kCenter).size(), 1u);
    EXPECT_EQ(Corners(Of(draws, DBox::kCenter)[0]),
              (std::vector<CZuVec2>{{25, 15}, {25, 5 + H}, {15 + W, 5 + H}, {15 + W, 15}}));
    // A corner piece is centred on the corner of the frame, so 10 x 10 around (20, 10) covers (15,
    // 5) to (25, 15).
    ASSERT_EQ(Of(draws, DBox::kLeftTop).size(), 1u);
    EXPECT_EQ(Corners(Of(draws, DBox::kLeftTop)[0]), (std::vector<CZuVec2>{{15, 5}, {15, 15}, {25, 15}, {25, 5}}));
    // The tail sits on the left edge here, so that edge is drawn as two pieces with the tail
    // between them.
    EXPECT_EQ(Of(draws, DBox::kLeft).size(), 2u);
    EXPECT_EQ(Of(draws, DBox::kAnchor).size(), 1u);
    // The hit area reaches to the origin plus the size, far edge included, and so covers the
    // margin of the tail too.
    EXPECT_TRUE(box->ContainsPoint({20 + W, 10 + H}));
    EXPECT_FALSE(box->ContainsPoint({21 + W, 0}));

    // After a device resume the picture is drawn again into a new surface.
    const CZuGxSurface* first = box->surface();
    CRenderToTextureInterface::resumeAll();
    Render();
    EXPECT_NE(box->surface(), first);
    EXPECT_EQ(box->picture->GetTexture(), box->surface()->texture);
    // The redraw gives the existing picture a new texture. Adding a second picture or the labels
    // once more would raise this count.
    EXPECT_EQ(box->GetNumChildren(), 3u);
}

// The texture coordinates are the same for all four sides; what changes is which corner of the
// quad comes first. Side 0 begins at the left top and is upright, side 1 begins at the opposite
// corner, which is half a turn, and sides 2 and 3 are quarter turns either way.
TEST_F(DescriptionBoxes, TheTailTurnsWithItsSide) {
    struct Case {
        int side;
        CZuSVec2 origin;
        // The tail's corners in drawing order, as left or right and top or bottom.
        const char* corners;
    } cases[] = {{0, {20, 10}, "lt lb rb rt"}, {1, {10, 10}, "rb rt lt lb"}, {2, {10, 10}, "lb rb rt lt"},
                 {3, {10, 20}, "rt lt lb rb"}};
    for (const Case& c : cases) {
        DBox* box = Hold(new DBox("x", 80, 300, 150, c.side));
        const std::vector<Draw> anchors = Of(Render(), DBox::kAnchor);
        EXPECT_EQ(box->origin, c.origin) << c.side;
        ASSERT_EQ(anchors.size(), 1u) << c.side;
        const std::vector<CZuVec2> at = Corners(anchors[0]);
        ASSERT_EQ(at.size(), 4u);
        int32_t left = at[0].x, top = at[0].y;
        for (const CZuVec2& p : at) left = std::min(left, p.x), top = std::min(top, p.y);
        std::string got;
        // A corner on the smallest x is called "l" and one on the smallest y "t", which is why
        // both minimums are found in a loop of their own first.
        for (const CZuVec2& p : at) got += std::string(got.empty() ? "" : " ") + (p.x == left ? "l" : "r") + (p.y == top ? "t" : "b");
        EXPECT_EQ(got, c.corners) << c.side;
        // Where the tail sits: outside the frame, on its side, at the middle.
        const int32_t W = box->size.x, H = box->size.y, ox = box->origin.x, oy = box->origin.y;
        // Half of the 20 x 16 tail made in SetUp. Changing that size means changing these two
        // numbers.
        const CZuVec2 centre{left + 10, top + 8};
        // Indexed by side. The tail's centre lies 5 outside the frame's edge and halfway along it;
        // the tolerance of 1 below takes up the rounding of odd sizes.
        const CZuVec2 want[] = {{ox - 5, oy + H / 2}, {ox + W + 5, oy + H / 2}, {ox + W / 2, oy + H + 5}, {ox + W / 2, oy - 5}};
        EXPECT_NEAR(centre.x, want[c.side].x, 1) << c.side;
        EXPECT_NEAR(centre.y, want[c.side].y, 1) << c.side;
        EXPECT_EQ(anchors[0].uvs, (std::vector<CZuSVec2>{{0, 0}, {0, 4096}, {4096, 4096}, {4096, 0}}));
        // Deleted within the loop although the view holds it, so the next case starts without this
        // box.
        delete box;
    }
}

TEST_F(DescriptionBoxes, ABoxWithoutASideHasNoTailAndNoMargin) {
    DBox* box = Hold(new DBox("x", 80, 300, 150, -1));
    const std::vector<Draw> draws = Render();
    EXPECT_TRUE(Of(draws, DBox::kAnchor).empty());
    // Two fewer than the 11 of a box with its tail on the left: the tail itself is missing, and
    // the left edge needs one piece instead of two.
    EXPECT_EQ(draws.size(), 9u);
    EXPECT_EQ(box->origin, (CZuSVec2{0, 0})) << "the frame stays in its picture wherever the box is";
    EXPECT_EQ(box->textLabel->GetPos().x, 15);
    ASSERT_NE(box->picture, nullptr);
    // The texture only has to be at least as wide as the box, as a surface may be larger than what
    // is drawn into it.
    EXPECT_EQ(box->picture->GetTexture()->image.width >= uint32_t(box->size.x), true);
    // With the origin at (0, 0) the fill begins at (5, 5), the same inset of 5 as in a box with a
    // tail.
    EXPECT_EQ(Corners(Of(draws, DBox::kCenter)[0])[0], (CZuVec2{5, 5}));
}

// A new surface that cannot be made leaves the shown picture alone: the old surface goes only
// once its successor exists.
TEST_F(DescriptionBoxes, AFailedRedrawKeepsTheShownPicture) {
    DBox* box = Hold(new DBox("x", 80, 300, 150, 2));
    Render();
    const CZuGxSurface* shown = box->surface();
    ASSERT_NE(shown, nullptr);
    // Makes the renderer refuse new surfaces for the redraw only. The flag is global and has to be
    // cleared again, or later tests could not draw their boxes.
    g_zuGx->flags2 |= kZuGxFlag2SurfacesRefused;
    // Queues a new request; nothing is drawn until Render() runs it.
    box->renderToTexture();
    Render();
    g_zuGx->flags2 &= ~kZuGxFlag2SurfacesRefused;
    EXPECT_EQ(box->surface(), shown);
    EXPECT_EQ(box->picture->GetTexture(), shown->texture);
    // Reading through the pointer is valid only because the old surface is still the box's own, as
    // just checked.
    EXPECT_TRUE(shown->texture->flags & kTexUploaded);
}

// The constructor has queued a request that refers to the box, so the destructor must take it
// back, or the next Render() would use a deleted box. SetUp empties the queue first, which is why
// nothing at all may be pending here.
TEST_F(DescriptionBoxes, ABoxGoneBeforeItsFrameIsNotDrawn) {
    auto* box = new DBox("x", 80, 300, 150, 2, "Title", 0);
    delete box;  // its labels, never children, go with it
    EXPECT_FALSE(CRenderToTexture::instance().hasPending());
    EXPECT_TRUE(Render().empty());
}

// The second box is rendered after the first one is already showing. Were the surface shared
// between boxes, the first picture would change to the second text or lose its texture.
TEST_F(DescriptionBoxes, EachBoxKeepsItsOwnPicture) {
    DBox* first = Hold(new DBox("one", 80, 300, 150, 2));
    Render();
    DBox* second = Hold(new DBox("two", 80, 300, 250, 2));
    Render();
    ASSERT_NE(first->surface(), nullptr);
    ASSERT_NE(second->surface(), nullptr);
    EXPECT_NE(first->surface(), second->surface());
    EXPECT_EQ(first->picture->GetTexture(), first->surface()->texture) << "the second box left the first one's picture";
}

TEST_F(DescriptionBoxes, APressPostsBothHideNotificationsAFrameLater) {
    std::vector<std::string> log;
    // Both listeners write into the same vector, so the log also shows the order in which the two
    // notifications arrive.
    PostLog advice(&log, notifAdviceHideDescription), lists(&log, notifPickListHideDescription);
    DBox* box = Hold(new DBox("x", 80, 300, 150, 2));
    CZuUIEventClick release(0, false, {5, 5});
    // A release is not consumed and posts nothing; only a press returns true.
    EXPECT_FALSE(box->HandleClick(&release));
    CZuUIEventClick press(0, true, {5, 5});
    EXPECT_TRUE(box->HandleClick(&press));
    EXPECT_TRUE(log.empty()) << "not inside the press";
    // One update delivers both posts. They wait for it so that a listener that removes the box
    // does not do so while its HandleClick is still running.
    CDeferredCalls::instance().update();
    EXPECT_EQ(log, (std::vector<std::string>{notifAdviceHideDescription, notifPickListHideDescription}));
}

}  // namespace
}  // namespace zu::test
