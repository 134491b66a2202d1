// The news web view over the fake platform's recording web-view extension (calls kept,
// events delivered through its registered callbacks), and without any web view.
#include <string>
#include <vector>

#include "sdk/screens/articles_web_view_widget_controller.h"
#include "sdk/screens/sdk_buttons.h"
#include "tests/sdk/content/widgets/news_fixture.h"

namespace qmt::test {
namespace {

using WebNews = sg::ArticlesWebViewWidgetController;
using WebNewsPtr = lang::DPtr<WebNews>;

// The fake's calls and callbacks are static. Taking the calls empties them, so each expectation
// covers just the steps since the last take.
class ArticlesWebViewTest : public NewsTest {
protected:
    void SetUp() override {
        NewsTest::SetUp();
        FakePlatform::webViewPresent = true;
    }
    WebNewsPtr Show(int32_t width, int32_t height) {
        const lang::DObjectPtr shown = gui_->showArticles(
            sg::ArticlesInfoPtr(new sg::ArticlesInfo(nullptr, Str("http://news.invalid/page"))), Listener(), true,
            width, height);
        // showArticles answers a plain object. The cast gives null for any other kind of screen as
        // well as for no screen, so a test checks the result before relying on it.
        return WebNewsPtr(dynamic_cast<WebNews*>(shown.raw()));
    }
    // The page's navigation to "k7q://<command>", or its finished-loading call.
    static void PageSends(const std::string& command) {
        const bool finished = command == "finished.loading";
        // Callback 1 takes the end of loading and callback 3 the page's navigation. Each entry
        // pairs the function with the user data that is passed back as its second argument.
        const auto it = FakePlatform::webCallbacks.find(finished ? 1 : 3);
        // A failed assertion leaves only this helper, not the test that called it; it still keeps
        // the missing entry from being dereferenced below.
        ASSERT_NE(it, FakePlatform::webCallbacks.end()) << command;
        std::string url = "k7q://" + command;
        // The navigation callback receives a pointer into a local string, valid only during the
        // call. The end of loading carries no text, hence the null.
        it->second.first(finished ? nullptr : url.data(), it->second.second);
    }
    static std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        calls.swap(FakePlatform::webCalls);
        return calls;
    }
};

TEST_F(ArticlesWebViewTest, TheRectangleIsTheScreenOrTheSizeCentred) {
    struct Case {
        int32_t width, height;
        bool full;
        int32_t x, y, w, h;
    };
    // The screen is 480 by 320. A size of 300 by 200 is centred at (480-300)/2 = 90 and
    // (320-200)/2 = 60. Zero sizes, or both sides too large, give the full screen. With only the
    // width too large the size is kept and x turns negative: (480-600)/2 = -60.
    const Case cases[] = {{0, 0, true, 0, 0, 480, 320},      {300, 200, false, 90, 60, 300, 200},
                          {480, 100, false, 0, 110, 480, 100}, {600, 400, true, 0, 0, 480, 320},
                          {600, 100, false, -60, 110, 600, 100}};
    for (const Case& c : cases) {
        const WebNewsPtr web(new WebNews(gui_.raw(), Str("u"), {}, c.width, c.height));
        EXPECT_EQ(web->isFullScreen(), c.full) << c.width << "x" << c.height;
        EXPECT_EQ((std::vector<int32_t>{web->viewX, web->viewY, web->viewWidth, web->viewHeight}),
                  (std::vector<int32_t>{c.x, c.y, c.w, c.h}))
            << c.width << "x" << c.height;
    }
}

TEST_F(ArticlesWebViewTest, TheViewLoadsHiddenUnderASeeThroughPanelAndShowsWhenLoaded) {
    const WebNewsPtr web = Show(300, 200);
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->isTopWindow());
    EXPECT_TRUE(web->root->seeThrough);
    EXPECT_FALSE(web->isFullScreen());
    const GUIWidgetPtr text =
        sg::GUILibWidgetController::findWidget(web->root, web->widgetNames, lang::DStringPtr(u"textPanel"));
    EXPECT_EQ(utf8(text->label->textKey), "QC-T-53");
    // Both callbacks are registered before the navigation, so the end of loading cannot be missed.
    // The view is shown at one by one pixel, sent to its page and then hidden until that call
    // arrives.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"create 1", "register 3 7", "register 1 7", "show 7 0,0,1x1",
                                                     "navigate 7 http://news.invalid/page", "hide 7"}));
    PageSends("finished.loading");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"show 7 90,60,300x200"});
    // An unknown command from the page neither touches the view nor reaches the listener.
    PageSends("other");
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(listener_->calls, "");
}

TEST_F(ArticlesWebViewTest, ReopenHidesAndShowsTheViewAgain) {
    const WebNewsPtr web = Show(0, 0);
    // Drops the calls of the creation, so that the next take holds only what reopen does. The page
    // never reports its loading in this test, yet reopen shows the view.
    TakeCalls();
    const sg::CommandPtr reopen = web->getCommand(Str("reopen"));
    ASSERT_TRUE(reopen);
    EXPECT_FALSE(web->getCommand(Str("close")));
    EXPECT_TRUE(reopen->execute(nullptr));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"hide 7", "show 7 0,0,480x320"}));
    // Through the news window of a channel, as the server news ask for it.
    const sg::ArticlesChannelPtr channel(new sg::ArticlesChannel(0));
    // The channel's window controller finds its GUI through this global. The fake names the second
    // view 7 as well, so the expected calls read the same as above.
    bk::BKLib::gui = sg::GUIPtr(gui_.raw());
    EXPECT_TRUE(channel->windowController->showWebView(Str("http://news.invalid/page"), 0, 0));
    TakeCalls();
    channel->windowController->reopen();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"hide 7", "show 7 0,0,480x320"}));
    bk::BKLib::gui = nullptr;
}

TEST_F(ArticlesWebViewTest, ThePageOrBackClosesTheScreenAndLateCallsDoNothing) {
    struct Case {
        bool byPage;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        // Both passes share one fixture, so the listener's record is cleared, and the second pass
        // relies on the first having emptied the controller stack.
        listener_->calls.clear();
        const WebNewsPtr web = Show(300, 200);
        // The command is taken while the view exists, to be run after the view is gone.
        const sg::CommandPtr reopen = web->getCommand(Str("reopen"));
        TakeCalls();
        if (c.byPage) {
            // No frame runs in this branch: the page's command closes the screen within the
            // callback itself.
            PageSends("close");
        } else {
            sg::GUILibWidgetController::findWidget(web->root, web->widgetNames, lang::DStringPtr(u"backButton"))
                ->fireEvent(gl::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
            gui_->update(16);
        }
        EXPECT_EQ(listener_->calls, "closed ") << c.byPage;
        EXPECT_EQ(listener_->lastWindow, web.raw());
        EXPECT_EQ(listener_->lastArticles, nullptr);
        // The callbacks are unregistered before the view is destroyed, so none stays registered
        // for a view that no longer exists.
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"hide 7", "unregister 3 7", "unregister 1 7", "destroy 7"}))
            << c.byPage;
        EXPECT_FALSE(web->webView);
        EXPECT_EQ(gui_->controllerStack->size(), 0);
        // The command outlives the view and still answers true, but with webView null it makes no
        // platform call.
        EXPECT_TRUE(reopen->execute(nullptr));
        EXPECT_TRUE(TakeCalls().empty()) << "no view to show after the close";
    }
}

TEST_F(ArticlesWebViewTest, WithoutAWebViewThePanelStaysAndBackClosesIt) {
    // SetUp turned the view on; this must precede Show, because the platform view is asked for
    // while the screen is being made.
    FakePlatform::webViewPresent = false;
    const WebNewsPtr web = Show(300, 200);
    ASSERT_TRUE(web);
    EXPECT_FALSE(web->webView) << "the view without a platform view is dropped";
    EXPECT_TRUE(web->isTopWindow());
    EXPECT_TRUE(web->getCommand(Str("reopen"))->execute(nullptr));
    // Called directly, since without a platform view there is no callback to deliver it. Having no
    // view to show, it must leave the listener alone.
    web->onWebViewEvent(Str("finished.loading"), nullptr);
    EXPECT_EQ(listener_->calls, "");
    EXPECT_TRUE(gui_->keyEvent(0, -1)) << "the panel keeps the keys";
    sg::GUILibWidgetController::findWidget(web->root, web->widgetNames, lang::DStringPtr(u"backButton"))
        ->fireEvent(gl::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
    gui_->update(16);
    EXPECT_EQ(listener_->calls, "closed ");
    EXPECT_EQ(gui_->controllerStack->size(), 0);
}

}  // namespace
}  // namespace qmt::test
