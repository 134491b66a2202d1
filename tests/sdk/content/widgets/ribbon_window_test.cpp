// A ribbon advert through the GUI controller's own image-sequence window on the fake clock:
// it opens modal for the news ribbon, hands its taps back relative to the picture, and the
// advert turns invisible once the window has slid out and left the stack.
#include <string>
#include <vector>

#include "sdk/content/serverad/ribbon_server_ad.h"
#include "sdk/content/serverad/server_ad_banner.h"
#include "sdk/screens/image_sequence_widget_controller.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

namespace bk = com::brightkeel::sdk;
using Seq = sg::ImageSequenceWidgetController;

class RibbonWindowTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Start();
        bk::AsyncImage::initStatics();
        bk::BKLib::gui = bk::gui::GUIPtr(gui_.raw());
        bk::BKLib::screenWidth = 480;
        bk::BKLib::screenHeight = 320;
    }
    void TearDown() override {
        bk::ServerAd::releaseAll();
        bk::BKLib::gui = nullptr;
        bk::BKLib::screenWidth = bk::BKLib::screenHeight = 0;
        bk::AsyncImage::releaseStatics();
        ScreensTest::TearDown();
    }
    void Frames(int32_t n, int32_t ms = 20) {
        for (int32_t i = 0; i < n; ++i) {
            fakeClockMs += ms;
            gui_->update(ms);
        }
    }
    // A banner whose picture is already held, with one region over its left half.
    static bk::ServerAdBannerPtr Banner(const char* id, int32_t w, int32_t h) {
        bk::ServerAdBannerPtr b(new bk::ServerAdBanner(Str(id), Str(""), Str("http://ads.test/p.png"), Str("1")));
        b->image = bk::AsyncImage::fromImage(microedition::lcdui::DImage::createImage(w, h));
        b->regions->addElement(
            lang::DObjectPtr(new bk::ServerAdBannerRegion(0, 0, w / 2, h, Str("bksdk://close"), nullptr)));
        return b;
    }
};

TEST_F(RibbonWindowTest, TheNewsRibbonOpensModalAndEndsWhenItsWindowHasClosed) {
    lang::DPtr<bk::ServerAd> ad = bk::ServerAd::getInstance(100);
    ad->state = bk::ServerAd::kStateShown;
    ad->screenWidth = 480;
    ad->screenHeight = 320;
    ad->banners->addElement(lang::DObjectPtr(Banner("1", 60, 40)));
    ad->banners->addElement(lang::DObjectPtr(Banner("2", 60, 40)));
    auto* ribbon = static_cast<bk::RibbonServerAd*>(ad.raw());
    bk::ServerAd::show(100);
    ad->update(0);
    ASSERT_NE(ribbon->ribbonWindow, nullptr);
    // Held: the GUI lets the window go once it has closed, and the test reads it after.
    lang::DPtr<Seq> seq(static_cast<Seq*>(ribbon->ribbonWindow.raw()));
    EXPECT_TRUE(seq->modal);
    EXPECT_FALSE(seq->settings.horizontal) << "placement 1, a side edge, is a column";
    EXPECT_EQ(seq->anchor, 3);
    Frames(40);
    ASSERT_EQ(seq->state, Seq::kShown);

    // A tap on the right half of the second picture is on no region; on its left half it
    // closes the ribbon.
    EXPECT_FALSE(ad->hidden);
    seq->onItemTap.invoke(lang::DObjectPtr(seq.raw()), 1, sg::Point{45, 5});
    EXPECT_FALSE(ad->hidden);
    seq->onItemTap.invoke(lang::DObjectPtr(seq.raw()), 1, sg::Point{10, 5});
    EXPECT_TRUE(ad->hidden);
    EXPECT_EQ(ribbon->ribbonWindow, nullptr);
    EXPECT_EQ(seq->state, Seq::kDisappearing);
    EXPECT_TRUE(ad->visible) << "still on screen";
    Frames(40);
    EXPECT_EQ(seq->state, Seq::kClosed);
    EXPECT_FALSE(gui_->controllerStack->contains(lang::DObjectPtr(seq.raw())));
    EXPECT_FALSE(ad->visible) << "told once the window has closed";
    ad->update(0);
    EXPECT_EQ(ribbon->ribbonWindow, nullptr) << "hidden: no second window";
}

}  // namespace
}  // namespace qmt::test
