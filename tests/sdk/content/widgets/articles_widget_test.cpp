// The news list over the sample layouts: elements, pictures held, loading and arriving late,
// read marks, taps in each animator state, the link through a recording OS-execution
// extension and analytics agent, null entries, and the listener's calls.
#include <string>
#include <vector>

#include "sdk/content/serverarticles/articles.h"
#include "sdk/content/serverarticles/articles_widget_controller.h"
#include "sdk/content/serverarticles/server_articles.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/guilib/gui_font.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/sdk/content/widgets/news_fixture.h"

namespace qmt::test {
namespace {

using Animator = sg::ArticleWidgetAnimator;

// In the strings given to Articles, 'n' is unread without a picture, 'N' the same but read, 'p'
// holds a picture, 'l' has one loading and '-' is a null entry. The logged ids are 100 plus the
// index, so "slot1=102" means entry 2.
class ArticlesListTest : public NewsTest {};

TEST_F(ArticlesListTest, AnEmptyListIsFullScreenAndBackClosesItOnce) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles(""));
    EXPECT_TRUE(list->isFullScreen());
    EXPECT_TRUE(list->isTopWindow());
    EXPECT_EQ(list->elements->size(), 0);
    EXPECT_EQ(utf8(Named(list, u"backButton")->label->textKey), "QC-T-28");
    const GUIWidgetPtr pane = list->scrollContainer->getParentWidget();
    EXPECT_EQ(pane.raw(), Named(list, u"scrollerPane").raw());
    EXPECT_EQ(pane->scrollPadding[2], 0);
    // This padding follows the screen height: 320 shifted right by 6 is 5.
    EXPECT_EQ(pane->scrollPadding[3], 320 >> 6);
    Click(Named(list, u"backButton"));
    EXPECT_EQ(listener_->calls, "closed ");
    EXPECT_EQ(gui_->controllerStack->size(), 0);
    // Closing releases the name tables, so widgets can no longer be looked up by name through a
    // closed list.
    EXPECT_FALSE(list->widgetNames);
    EXPECT_FALSE(list->elementWidgetNames);
}

// Screens started without the SDK's wiring have no list to make: nothing is shown.
TEST_F(ArticlesListTest, WithoutTheListsMakerNothingIsShown) {
    // The maker is static and shared by all GUI controllers, so removing it would leak into later
    // tests; the wiring call at the end puts it back.
    sg::GUIController::setArticlesListMaker(nullptr);
    EXPECT_FALSE(ShowList(Articles("n")));
    EXPECT_EQ(gui_->controllerStack->size(), 0);
    com::brightkeel::sdk::installSdkWiring();
}

TEST_F(ArticlesListTest, ControllersBelowGetNoPointerEvents) {
    const PlainScreenPtr below = Plain("below", false);
    // The screen below is ready to accept any hit, so an empty log means that the list kept the
    // event and not that the lower screen declined it.
    below->hit = true;
    gui_->addController(below);
    ShowList(Articles("n"));
    // Showing the list may itself write to the log, so it is emptied to leave only the effects of
    // the pointer event. The point lies near the right edge of the 480 wide screen.
    g_screenLog.clear();
    EXPECT_TRUE(gui_->pointerEvent(0, 470, 5));
    EXPECT_TRUE(gui_->isFullScreenShown());
    EXPECT_EQ(g_screenLog, "");
}

TEST_F(ArticlesListTest, OneArticleWithoutPictureMarksReadAndLogsButTellsNobody) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("n"));
    ASSERT_EQ(list->elements->size(), 1);
    EXPECT_EQ(utf8(InElement(list, 0, u"titleTextField")->label->text), "Title 0");
    EXPECT_EQ(utf8(InElement(list, 0, u"textPanel")->label->text), "Text 0");
    EXPECT_FALSE(InElement(list, 0, u"fullTextContainer")->isInState(gl::GUIStateFlags::GUI_STATE_VISIBLE));
    // The link button goes with the picture: it is hidden here and visible for articles that hold
    // or await one. That is why the touch test and the link test use 'p' articles.
    EXPECT_FALSE(InElement(list, 0, u"gotoBtn")->isInState(gl::GUIStateFlags::GUI_STATE_VISIBLE));
    EXPECT_EQ(list->maxImageWidth, 0);
    ASSERT_EQ(list->scrollContainer->getItemCount(), 1);
    EXPECT_EQ(list->scrollContainer->getItem(0)->getFlags(), 0x1002) << "expanded, centred horizontally";
    EXPECT_TRUE(list->animators->isEmpty()) << "made at the first tap";
    Click(list->elementAt(0));
    ASSERT_EQ(list->animators->size(), 1);
    EXPECT_EQ(AnimatorOf(list, 0)->getState(), Animator::kOpening);
    EXPECT_TRUE(InElement(list, 0, u"fullTextContainer")->isInState(gl::GUIStateFlags::GUI_STATE_VISIBLE));
    // One tap marks the article itself and its element: the read flag in the caller's array, the
    // USER1 state and the red title all change together.
    EXPECT_TRUE(articles_->elementAt(0)->read);
    EXPECT_TRUE(list->elementAt(0)->isInState(gl::GUIStateFlags::GUI_STATE_USER1));
    EXPECT_TRUE(HasRedTitle(list, 0));
    EXPECT_EQ(events_, (std::vector<std::string>{"news_details slot1=100"}));
    // With a single article the opening is logged for analytics but the listener is not called;
    // with two articles the same tap does call it.
    EXPECT_EQ(listener_->calls, "");
    list->close();
    EXPECT_EQ(listener_->calls, "closed ");
}

TEST_F(ArticlesListTest, EveryOpeningOfTwoArticlesTellsTheCaller) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("nn"));
    // The second article is tapped first, so the logged ids 101 and 100 show that events follow
    // the taps and not the list order.
    Click(list->elementAt(1));
    Click(list->elementAt(0));
    EXPECT_EQ(listener_->calls, "open open ");
    EXPECT_EQ(listener_->lastArticles, articles_.raw());
    EXPECT_EQ(events_, (std::vector<std::string>{"news_details slot1=101", "news_details slot1=100"}));
    // After 300 ms the element is opening or open, and a tap in either state turns it to closing.
    for (int f = 0; f < 3; ++f) gui_->update(100);
    Click(list->elementAt(0));
    EXPECT_EQ(AnimatorOf(list, 0)->getState(), Animator::kClosing);
    EXPECT_EQ(listener_->calls, "open open ") << "a closing tap tells nobody";
    EXPECT_EQ(events_.size(), 2u) << "and logs nothing";
}

TEST_F(ArticlesListTest, TapsFollowTheAnimatorsState) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("nn"));
    const GUIWidgetPtr element = list->elementAt(0);
    struct Step {
        int frames;  // 100 ms frames run before the tap
        int32_t before, after;
    };
    // Each row starts from the state the last one left. 200 ms after the first tap the element is
    // still opening and turns back; 100 ms later it is still closing and opens again. After 2000
    // ms each movement has ended, so the last two rows start from open and from closed.
    const Step steps[] = {{0, Animator::kIdle, Animator::kOpening},   {2, Animator::kOpening, Animator::kClosing},
                          {1, Animator::kClosing, Animator::kOpening}, {20, Animator::kOpen, Animator::kClosing},
                          {20, Animator::kClosed, Animator::kOpening}};
    for (const Step& s : steps) {
        for (int f = 0; f < s.frames; ++f) gui_->update(100);
        // Before the first tap there are no animators, so the state named in the first row cannot
        // be read yet.
        if (!list->animators->isEmpty()) {
            EXPECT_EQ(AnimatorOf(list, 0)->getState(), s.before) << s.before;
        }
        Click(element);
        EXPECT_EQ(AnimatorOf(list, 0)->getState(), s.after) << s.before;
        // The red title is checked after closing taps too: the read mark is not undone when the
        // element closes.
        EXPECT_TRUE(HasRedTitle(list, 0));
    }
    // The last row left the element opening. These frames bring it to open, the tap starts the
    // closing and the second run ends it.
    for (int f = 0; f < 20; ++f) gui_->update(100);
    Click(element);
    for (int f = 0; f < 20; ++f) gui_->update(100);
    EXPECT_EQ(AnimatorOf(list, 0)->getState(), Animator::kClosed);
    EXPECT_FALSE(InElement(list, 0, u"fullTextContainer")->isInState(gl::GUIStateFlags::GUI_STATE_VISIBLE))
        << "a closed part is hidden again";
    // The first tap made an animator for the untouched element as well, and it has stayed idle
    // throughout.
    EXPECT_EQ(AnimatorOf(list, 1)->getState(), Animator::kIdle);
}

TEST_F(ArticlesListTest, ATouchOnTheTitleOpensTheElementAndOneOnTheLinkButtonOpensTheLink) {
    articles_ = Articles("pn");
    articles_->elementAt(0)->buttons = new sg::ArticlesButtonArray(1);
    articles_->elementAt(0)->buttons->setElementAt(0, new sg::ArticlesButton(Str("download"), Str("Get"), Str("http://get.invalid/b")));
    const sg::ArticlesWidgetControllerPtr list = ShowList(articles_);
    gui_->update(16);
    // Unlike a click sent to a named widget, this sends a press and a release at the widget's
    // centre on the screen, so the GUI has to find the target itself. The updates of 0 ms pass no
    // time, so a tap does not advance an animation.
    const auto tap = [&](const GUIWidgetPtr& w) {
        const gl::GUIPoint p = w->localToScreen(gl::GUIPoint{w->getRect().width / 2, w->getRect().height / 2});
        gui_->pointerEvent(0, p.x, p.y);
        gui_->update(0);
        gui_->pointerEvent(1, p.x, p.y);
        gui_->update(0);
    };
    tap(InElement(list, 0, u"titleTextField"));
    ASSERT_FALSE(list->animators->isEmpty());
    EXPECT_EQ(AnimatorOf(list, 0)->getState(), Animator::kOpening);
    // 1200 ms are enough to finish the opening, so the next tap meets a settled element. Had that
    // tap reached the element too, its state would be closing and not open.
    for (int f = 0; f < 12; ++f) gui_->update(100);
    tap(InElement(list, 0, u"gotoBtn"));
    EXPECT_EQ(FakePlatform::openedUrls, std::vector<std::string>{"exec http://get.invalid/b"});
    EXPECT_EQ(AnimatorOf(list, 0)->getState(), Animator::kOpen) << "the link button's touch is its own";
}

TEST_F(ArticlesListTest, ADownloadLinkThatTheSystemWouldRunIsNotOpened) {
    // As a news reply brings it.
    const std::string reply =
        "<newslist><item><guid>1</guid><title>T</title><description>D</description>"
        "<download text='Get' action='/proc/self/exe a b x://'/></item>"
        "<item><guid>2</guid><title>U</title><download text='Get' action='http://get.invalid/tool.exe'/></item></newslist>";
    // The reply runs through the real parser, so the links reach the list just as parsing leaves
    // them. The first begins with a path and has "://" only at its end; the second has an http
    // scheme but names an .exe file. Neither may be opened.
    const std::vector<bk::gui::ArticlePtr> got =
        bk::ServerArticles::parseNewsList(lang::DbyteArrayPtr(new lang::DbyteArray(
            static_cast<int32_t>(reply.size()), reinterpret_cast<const signed char*>(reply.data()))));
    ASSERT_EQ(got.size(), 2u);
    articles_ = new sg::ArticleArray(2);
    for (int i = 0; i < 2; ++i) articles_->setElementAt(i, got[size_t(i)].raw());
    const sg::ArticlesWidgetControllerPtr list = ShowList(articles_);
    for (int i = 0; i < 2; ++i) Click(InElement(list, i, u"gotoBtn"));
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on the empty list.
    EXPECT_TRUE(FakePlatform::openedUrls.empty()) << FakePlatform::openedUrls.front();
}

TEST_F(ArticlesListTest, ReadArticlesAreMarkedWhenTheListOpens) {
    // Nothing is tapped here: the marks come from the read flags alone, while the list is built.
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("Nn"));
    EXPECT_TRUE(list->elementAt(0)->isInState(gl::GUIStateFlags::GUI_STATE_USER1));
    EXPECT_TRUE(HasRedTitle(list, 0));
    EXPECT_FALSE(list->elementAt(1)->isInState(gl::GUIStateFlags::GUI_STATE_USER1));
    EXPECT_FALSE(HasRedTitle(list, 1));
}

TEST_F(ArticlesListTest, PictureBoxesTakeTheWidestPicture) {
    // 'p' a picture held (60 x 30), 'l' a picture loading with an announced 80 x 20.
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("pln"));
    // A picture still loading already counts with its announced width, so the widest of 60 and 80
    // is 80.
    EXPECT_EQ(list->maxImageWidth, 80);
    struct Want {
        int32_t i;
        gl::GUIPoint box, picture;
        bool skin;
    };
    // A box takes the widest width but its own picture's height, while the picture keeps its own
    // size: 60 by 30 sits in a box of 80 by 30. The picture still loading reserves its 80 by 20
    // but has no skin, and so no fit flag either.
    for (const Want& w : {Want{0, {80, 30}, {60, 30}, true}, Want{1, {80, 20}, {80, 20}, false}}) {
        const GUIWidgetPtr box = InElement(list, w.i, u"imagePanel");
        const GUIWidgetPtr image = InElement(list, w.i, u"image");
        EXPECT_EQ(box->minSize, w.box) << w.i;
        EXPECT_EQ(image->minSize, w.picture) << w.i;
        EXPECT_EQ(static_cast<bool>(image->getSkin(gl::GUISkinPart::GUI_ANIM_BACKGROUND)), w.skin) << w.i;
        EXPECT_EQ(image->sizeFlags, w.skin ? gl::GUISizeFlags::fit_back : 0) << w.i;
        EXPECT_TRUE(InElement(list, w.i, u"gotoBtn")->isInState(gl::GUIStateFlags::GUI_STATE_VISIBLE)) << w.i;
    }
    EXPECT_EQ(InElement(list, 2, u"imagePanel")->minSize, (gl::GUIPoint{0, 0})) << "no picture, no box";
}

TEST_F(ArticlesListTest, ALatePictureWidensEveryBoxOnlyWhenItIsTheWidest) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("pp"));
    const GUIWidgetPtr otherBox = InElement(list, 0, u"imagePanel");
    // Narrower than the widest: only its own element changes.
    otherBox->setMinSize(1, 1);
    // At 50 the new picture is below the widest, 60, so its box becomes 60 by 40 around a picture
    // of 50 by 40.
    Arrive(list, 1, 50, 40);
    EXPECT_EQ(list->maxImageWidth, 60);
    EXPECT_EQ(otherBox->minSize, (gl::GUIPoint{1, 1}));
    EXPECT_EQ(InElement(list, 1, u"imagePanel")->minSize, (gl::GUIPoint{60, 40}));
    EXPECT_EQ(InElement(list, 1, u"image")->minSize, (gl::GUIPoint{50, 40}));
    EXPECT_TRUE(InElement(list, 1, u"image")->getSkin(gl::GUISkinPart::GUI_ANIM_BACKGROUND));
    // Wider: every box follows.
    Arrive(list, 1, 120, 40);
    EXPECT_EQ(list->maxImageWidth, 120);
    EXPECT_EQ(otherBox->minSize, (gl::GUIPoint{120, 30}));
    EXPECT_EQ(InElement(list, 1, u"imagePanel")->minSize, (gl::GUIPoint{120, 40}));
}

TEST_F(ArticlesListTest, TheLinkButtonOpensTheDownloadLinkAndLogs) {
    articles_ = Articles("pp");
    articles_->elementAt(0)->buttons = new sg::ArticlesButtonArray(2);
    // "more" comes first on purpose: the link must be found by the button's name and not by its
    // position.
    articles_->elementAt(0)->buttons->setElementAt(0, new sg::ArticlesButton(Str("more"), Str("More"), Str("m://x")));
    articles_->elementAt(0)->buttons->setElementAt(1, new sg::ArticlesButton(Str("download"), Str("Get"), Str("http://get.invalid/a")));
    const sg::ArticlesWidgetControllerPtr list = ShowList(articles_);
    Click(InElement(list, 0, u"gotoBtn"));
    EXPECT_EQ(FakePlatform::openedUrls, std::vector<std::string>{"exec http://get.invalid/a"});
    EXPECT_EQ(events_, std::vector<std::string>{"news_jump slot1=100"});
    // Following the link is not reading: it logs "news_jump" with the article's id but leaves the
    // read flag, the animators and the listener untouched.
    EXPECT_FALSE(articles_->elementAt(0)->read);
    EXPECT_TRUE(list->animators->isEmpty()) << "the element does not change";
    EXPECT_EQ(listener_->calls, "");
    // An article without a "download" button has no link: nothing opens, nothing is logged.
    Click(InElement(list, 1, u"gotoBtn"));
    EXPECT_EQ(FakePlatform::openedUrls.size(), 1u);
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(ArticlesListTest, NullEntriesGetNoElementAndIndexesStayArrayIndexes) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("n-p-"));
    // Four slots remain for four entries, but only the two articles become items in the container.
    // The last slot is null, so the last element index is 2 and not 3.
    EXPECT_EQ(list->elements->size(), 4);
    EXPECT_EQ(list->scrollContainer->getItemCount(), 2);
    EXPECT_FALSE(list->elementAt(1));
    EXPECT_EQ(list->lastElementIndex(), 2);
    EXPECT_EQ(list->maxImageWidth, 60);
    // This is the second item on the screen but entry 2 of the array. The id 102 in the event
    // shows that the array index is the one used.
    Click(list->elementAt(2));
    EXPECT_TRUE(articles_->elementAt(2)->read);
    EXPECT_EQ(events_, std::vector<std::string>{"news_details slot1=102"});
    EXPECT_EQ(AnimatorOf(list, 2)->getState(), Animator::kOpening);
    // A null entry has no widget to click, so the handlers are called directly with its index.
    list->onElementClick(1);
    // The index travels as a boxed integer. The handler gets a raw pointer, so this local keeps
    // the object alive during the call.
    const lang::DObjectPtr one(new lang::DInteger(1));
    list->onImageLoaded(nullptr, one.raw());
    EXPECT_EQ(events_.size(), 1u) << "a null entry's index does nothing";
    // The frames run with null entries on both sides of the moving element, and its animation must
    // still reach open.
    for (int f = 0; f < 12; ++f) gui_->update(100);
    EXPECT_EQ(AnimatorOf(list, 2)->getState(), Animator::kOpen);
}

// A feed item without a title leaves its title widget without a label: opening it still
// marks it read, with no label to take the red headline font.
TEST_F(ArticlesListTest, AnArticleWithoutTitleOpensAndIsMarkedRead) {
    // The two articles cover both ways to the read mark: 'N' gets it while the list is built, 'n'
    // by the tap. The titles are removed before the list is shown, so neither title widget gets a
    // label.
    articles_ = Articles("nN");
    for (int i = 0; i < 2; ++i) articles_->elementAt(i)->title = nullptr;
    const sg::ArticlesWidgetControllerPtr list = ShowList(articles_);
    EXPECT_TRUE(list->elementAt(1)->isInState(gl::GUIStateFlags::GUI_STATE_USER1));
    Click(list->elementAt(0));
    EXPECT_TRUE(articles_->elementAt(0)->read);
    EXPECT_FALSE(InElement(list, 0, u"titleTextField")->label);
    EXPECT_EQ(AnimatorOf(list, 0)->getState(), Animator::kOpening);
}

TEST_F(ArticlesListTest, ACoveredListClosesLaterAndTellsTheCallerTwice) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("nn"));
    // The tap makes the animators, which gives the later check for an empty collection something
    // to prove. With two articles it also calls the listener, so the record is cleared before the
    // close.
    Click(list->elementAt(0));
    const sg::WindowControllerPtr box = gui_->showMessage(Str("t"), Str("m"), false, {}, 0);
    listener_->calls.clear();
    // With the message box on top, close tells the listener and drops the animators at once, but
    // the list itself stays pending.
    list->close();
    EXPECT_TRUE(list->closePending);
    EXPECT_EQ(listener_->calls, "closed ");
    EXPECT_TRUE(list->animators->isEmpty());
    box->close();
    // Once the box is gone, the next frame completes the pending close. That calls the listener a
    // second time, releases the root widget and leaves the stack empty, so a listener has to
    // accept "closed" twice for one list.
    gui_->update(16);
    EXPECT_EQ(listener_->calls, "closed closed ");
    EXPECT_FALSE(list->root);
    EXPECT_EQ(gui_->controllerStack->size(), 0);
}

}  // namespace
}  // namespace qmt::test
