// The news window and news button controllers of a channel against a GUI that records what
// it is asked to open and answers with windows of the test's own.
#include <string>
#include <vector>

#include "sdk/content/serverarticles/articles.h"
#include "sdk/content/serverarticles/articles_controllers.h"
#include "sdk/screens/sdk_buttons.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

namespace bk = com::brightkeel::sdk;

// A window that notes its close and, when asked, hands out a "reopen" command.
class NewsWindow final : public sg::WindowController {
public:
    // The log pointer is borrowed, not owned: it points into the RecordingGui that makes the
    // window, so that GUI must outlive every window that can still be closed.
    NewsWindow(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void close() override { log->push_back("close " + name); }
    sg::Point getPosition() override { return {}; }
    void setPosition(const sg::Point&) override {}
    sg::GUIRect getBounds() override { return {}; }
    void setBounds(const sg::GUIRect&) override {}
    sg::CommandPtr getCommand(const lang::DStringPtr& command) override {
        // A null answer stands for a window that cannot be reopened. It comes for other names too,
        // and for "reopen" itself while the flag is off, which is the default.
        if (!reopenable || !command->equals(u"reopen")) return nullptr;
        return sg::CommandPtr(new sg::Command(sg::CommandAction::bind<&NewsWindow::onReopen>(this)));
    }
    bool onReopen(const lang::DObjectPtr& argument) {
        // The argument is logged as "arg" or "null" so that a test can tell whether the caller
        // passed anything; the reopen test expects "reopen null".
        log->push_back(std::string("reopen ") + (argument ? "arg" : "null"));
        return true;
    }
    std::vector<std::string>* log;
    std::string name;
    bool reopenable = false;
};
using NewsWindowPtr = lang::DPtr<NewsWindow>;

// Both show methods write their log line before asking Next for a window, so a refused request is
// logged exactly like a granted one. Only the answer differs.
class RecordingGui final : public sg::GUIController {
public:
    lang::DObjectPtr showArticles(const sg::ArticlesInfoPtr& info, sg::ArticlesDelegate listener, bool webView,
                                  int32_t width, int32_t height) override {
        // A dash marks a null array or address, while an empty array prints 0. Five entries
        // without an address at size 0 by 0 give "articles 5 - list 0x0".
        log.push_back(std::string("articles ") + (info->articles ? std::to_string(info->articles->length()) : "-") +
                      " " + (info->webViewUrl ? utf8(info->webViewUrl) : "-") + (webView ? " web " : " list ") +
                      std::to_string(width) + "x" + std::to_string(height));
        lastListener = listener;
        return Next();
    }
    sg::WindowControllerPtr showArticlesButton(int32_t x, int32_t y, int32_t anchor, int32_t newCount,
                                               sg::ObjectDelegate onTap) override {
        log.push_back("button " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(anchor) + "," +
                      std::to_string(newCount));
        lastTap = onTap;
        return Next();
    }
    sg::WindowControllerPtr Next() {
        // A refusal returns before the counter moves, so the names number the windows handed out
        // and not the requests. After w1 and w2, a refused request followed by a granted one
        // yields w3.
        if (!giveWindows) return nullptr;
        last = new NewsWindow(&log, "w" + std::to_string(++made));
        // The flag is copied when the window is made. Changing it on the GUI later affects only
        // windows made after that.
        last->reopenable = reopenable;
        return sg::WindowControllerPtr(last.raw());
    }
    std::vector<std::string> log;
    bool giveWindows = true, reopenable = false;
    int made = 0;
    NewsWindowPtr last;
    sg::ArticlesDelegate lastListener;
    sg::ObjectDelegate lastTap;
};

class ArticlesControllersTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The channel is handed no GUI of its own. Its requests reach this one through the global
        // pointer, which therefore has to be set before a show call.
        recording_ = new RecordingGui;
        bk::BKLib::gui = sg::GUIPtr(recording_.raw());
        channel_ = new sg::ArticlesChannel(0);
    }
    void TearDown() override {
        // The channel goes first because its controllers hold windows that write to the log inside
        // recording_. The global is cleared next, so that it does not carry this GUI into another
        // test.
        channel_ = nullptr;
        bk::BKLib::gui = nullptr;
        recording_ = nullptr;
        ScreensTest::TearDown();
    }
    // One article per character: 'r' read, 'u' unread, '-' an empty entry.
    static sg::ArticleArrayPtr Articles(const std::string& marks) {
        sg::ArticleArrayPtr list(new sg::ArticleArray(static_cast<int>(marks.size())));
        for (size_t i = 0; i < marks.size(); ++i) {
            // Skipping leaves the slot null but keeps its place, so "r-" is an array of length 2
            // with one article. An empty string gives an array of length 0, not a null one.
            if (marks[i] == '-') continue;
            sg::Article* a = new sg::Article();
            a->id = static_cast<int32_t>(i);
            a->read = marks[i] == 'r';
            list->setElementAt(static_cast<int>(i), a);
        }
        return list;
    }
    lang::DPtr<RecordingGui> recording_;
    sg::ArticlesChannelPtr channel_;
};

TEST_F(ArticlesControllersTest, ShowListCountsReadArticlesAndReplacesTheWindow) {
    const sg::ArticlesWindowControllerPtr& w = channel_->windowController;
    EXPECT_EQ(w->channel, channel_.raw());
    struct Case {
        std::string marks;
        bool window;
        int32_t read;
    };
    const Case cases[] = {{"rur-r", true, 3}, {"", true, 0}, {"uu", false, 0}, {"r-", true, 1}};
    for (const Case& c : cases) {
        // All rows run on one controller, so each inherits the window of the row before. "rur-r"
        // counts 3: the unread article and the null entry add nothing. The refused "uu" row closes
        // w2 and leaves no window, which is why "r-" logs no close before its own request.
        recording_->giveWindows = c.window;
        w->showList(Articles(c.marks));
        EXPECT_EQ(w->isOpen, c.window) << c.marks;
        EXPECT_EQ(static_cast<bool>(w->window), c.window) << c.marks;
        EXPECT_EQ(w->readCount, c.read) << c.marks;
        EXPECT_EQ(w->readCountAtOpen, c.read) << c.marks;
    }
    // A null list still closes w3 and still asks for a window, and the read count drops from 1 to
    // 0.
    w->showList(nullptr);
    EXPECT_EQ(w->readCount, 0);
    EXPECT_EQ(recording_->log,
              (std::vector<std::string>{"articles 5 - list 0x0", "close w1", "articles 0 - list 0x0",
                                        "close w2", "articles 2 - list 0x0", "articles 2 - list 0x0", "close w3",
                                        "articles - - list 0x0"}));
    EXPECT_TRUE(recording_->lastListener.isSet());
    // The listener is called with neither window nor articles. No expectation follows, so what is
    // asked is that the call copes with both nulls.
    recording_->lastListener.invoke(nullptr, nullptr, true);
}

TEST_F(ArticlesControllersTest, ShowWebViewAnswersWhetherAWindowCame) {
    const sg::ArticlesWindowControllerPtr& w = channel_->windowController;
    // The value is planted: with no list to count, a recount would give 0, so a 4 that survives
    // shows that the web view leaves the count alone.
    w->readCount = 4;
    recording_->giveWindows = false;
    // The refused and the granted request log the same line, so only the return value tells them
    // apart. No close is logged between them because the refusal left no window to replace.
    EXPECT_FALSE(w->showWebView(Str("http://n"), 300, 200));
    recording_->giveWindows = true;
    EXPECT_TRUE(w->showWebView(Str("http://n"), 300, 200));
    EXPECT_EQ(w->readCount, 4) << "the counts are not touched";
    EXPECT_EQ(recording_->log,
              (std::vector<std::string>{"articles - http://n web 300x200", "articles - http://n web 300x200"}));
}

TEST_F(ArticlesControllersTest, ReopenRunsTheWindowsCommand) {
    const sg::ArticlesWindowControllerPtr& w = channel_->windowController;
    // Before anything was shown there is no window to ask for a command, and reopen raises instead
    // of returning quietly.
    EXPECT_EQ(raisedCode([&] { w->reopen(); }), lang::DNullPointerException);
    w->showList(Articles("u"));
    // w1 was made with the flag off and offers no command, so this call adds nothing to the log.
    w->reopen();
    // This has to come before showWebView, since the window takes the flag over at its creation.
    recording_->reopenable = true;
    EXPECT_TRUE(w->showWebView(Str("u"), 1, 1));
    w->reopen();
    EXPECT_EQ(recording_->log, (std::vector<std::string>{"articles 1 - list 0x0", "close w1",
                                                         "articles - u web 1x1", "reopen null"}));
}

TEST_F(ArticlesControllersTest, UpdateCountReplacesAShownButtonOnAChange) {
    const sg::ArticlesButtonControllerPtr& b = channel_->buttonController;
    b->updateCount(5);
    EXPECT_TRUE(recording_->log.empty()) << "no button shown";
    b->showButton(10, 20, 3, 2);
    struct Case {
        int32_t count;
        std::vector<std::string> adds;
    };
    // A count equal to the shown one, as in the rows for 2 and the second 4, keeps the button. A
    // change closes it and asks for another at the same place and anchor. Zero is a count like the
    // others: the button is replaced, not removed.
    const Case cases[] = {{2, {}}, {4, {"close w1", "button 10,20,3,4"}}, {4, {}}, {0, {"close w2", "button 10,20,3,0"}}};
    // The expected log grows with each row and is compared whole, so a stray call in a row without
    // additions fails at that row.
    std::vector<std::string> want{"button 10,20,3,2"};
    for (const Case& c : cases) {
        b->updateCount(c.count);
        want.insert(want.end(), c.adds.begin(), c.adds.end());
        EXPECT_EQ(recording_->log, want) << c.count;
        EXPECT_EQ(b->newCount, c.count);
    }
    recording_->giveWindows = false;
    // showButton stores its count of 9 even though no window comes back; updateCount then finds no
    // button and leaves the 9 in place.
    b->showButton(1, 1, 0, 9);
    b->updateCount(8);
    EXPECT_EQ(b->newCount, 9) << "without a button nothing is stored";
}

TEST_F(ArticlesControllersTest, OnTapOnlyForItsOwnButton) {
    const sg::ArticlesButtonControllerPtr& b = channel_->buttonController;
    // At this point the tapped object and the controller's button are both missing, and the two
    // nulls must not pass for a tap on the button.
    b->onTap(nullptr);
    b->showButton(0, 0, 0, 1);
    ASSERT_TRUE(recording_->lastTap.isSet());
    // First an unrelated object is tapped, then the button itself, which the GUI kept in last.
    // Neither adds a line to the log.
    recording_->lastTap.invoke(lang::DObjectPtr(new lang::DObject));
    recording_->lastTap.invoke(lang::DObjectPtr(recording_->last.raw()));
    EXPECT_EQ(recording_->log, std::vector<std::string>{"button 0,0,0,1"}) << "opening the news opens no window here";
}

TEST_F(ArticlesControllersTest, ArticleFindsItsFirstButtonById) {
    const lang::DPtr<sg::Article> article(new sg::Article);
    // No button array has been set yet, and the search answers null rather than failing.
    EXPECT_FALSE(article->findButton(Str("more")));
    // Slot 0 stays null, so the search has to step over it. Slots 1 and 2 share the name "more",
    // and the caption A shows that the lower index wins.
    article->buttons = new sg::ArticlesButtonArray(3);
    article->buttons->setElementAt(1, new sg::ArticlesButton(Str("more"), Str("A"), Str("x")));
    article->buttons->setElementAt(2, new sg::ArticlesButton(Str("more"), Str("B"), Str("y")));
    EXPECT_EQ(utf8(article->findButton(Str("more"))->caption), "A");
    EXPECT_FALSE(article->findButton(Str("download")));
    const sg::ArticlesInfoPtr info(new sg::ArticlesInfo(nullptr, Str("u")));
    EXPECT_FALSE(info->articles);
}

}  // namespace
}  // namespace qmt::test
