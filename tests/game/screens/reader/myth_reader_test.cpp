// The myth and manual reader: which reader a chapter makes, the manual's buttons, the page
// files the detail modes name, the link rules and the web view's life, against the recording
// web view of the fake platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/widget/ui_label.h"
#include "game/screens/reader/myth_controller.h"
#include "tests/game/screens/story_fixture.h"

namespace screens_test {
namespace {

// Opens readers for single chapters inside the screen under test and compares the web view calls,
// buttons and captions with fixed values. SetUp switches the web view on before a test builds a
// reader, because the constructor already creates and registers the view. A page is loaded only
// after viewDidLoad or showPage, and a page file has to be put on the fake drive before that.
// Links take the opposite path: Navigate calls the callback which the reader registered, and its
// effect on pages and screens is read after two frames. The recorded calls are static and add up,
// so tests clear them where an exact list matters.
class Reader : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        FakePlatform::webViewPresent = true;
        FakePlatform::osExecPresent = true;
    }
    MythController* Open(int chapter) {
        auto* reader = new MythController(chapter);
        view_->AddElement(reader);
        return reader;
    }
    void PutPage(const std::string& page) { Put(base_ / "ram" / "WyMr" / page, "<html></html>"); }
    static std::vector<std::string> Navigations() {
        std::vector<std::string> out;
        for (const std::string& call : FakePlatform::webCalls)
            if (call.rfind("navigate ", 0) == 0) out.push_back(call.substr(11));
        return out;
    }
    // Plays the web view's part when a link is followed. The result 0 means the reader has dealt
    // with the link, 1 leaves it to the web view. at(0) throws if no reader has registered a
    // callback, so a reader with a web view must be open first.
    static int32_t Navigate(const char* url) {
        auto [callback, user] = FakePlatform::webCallbacks.at(0);
        return callback(const_cast<char*>(url), user);
    }
};

// The chapters stand at the edges of the ranges: 1 and 28 for myths, 29 and 37 for culture, 38 and
// 60 for the manual. Chapter 36 lies within the culture numbers but makes the map reader, which
// has a picture and no text area.
TEST_F(Reader, TheChapterDecidesTheReaderAndItsParts) {
    const struct {
        int chapter, kind;
        bool textArea, picture, detail, manualButtons;
        int bands;  // the screen kind whose side bands show
    } cases[] = {
        {1, kReaderMyth, true, true, true, false, 1},        {28, kReaderMyth, true, true, true, false, 1},
        {29, kReaderCulture, true, false, false, false, 100}, {37, kReaderCulture, true, false, false, false, 100},
        {36, kReaderCultureMap, false, true, false, false, 100}, {38, kReaderManual, true, true, false, true, 100},
        {60, kReaderManual, true, true, false, true, 100},
    };
    for (const auto& c : cases) {
        // Drops the "destroy 7" of the case before, so that the exact list below holds this
        // reader's calls alone.
        FakePlatform::webCalls.clear();
        MythController* r = Open(c.chapter);
        EXPECT_EQ(r->readerKind, c.kind) << c.chapter;
        EXPECT_EQ(r->chapter, c.chapter);
        EXPECT_EQ(r->textArea != nullptr, c.textArea) << c.chapter;
        EXPECT_EQ(r->background != nullptr, c.picture) << c.chapter;
        EXPECT_EQ(r->detailButton != nullptr, c.detail) << c.chapter;
        EXPECT_EQ(r->nextPageButton != nullptr, c.manualButtons) << c.chapter;
        EXPECT_EQ(r->bandKind(), c.bands) << c.chapter;
        EXPECT_EQ(r->webView, 7);
        EXPECT_EQ(FakePlatform::webCalls, (std::vector<std::string>{"create 1", "register 0 7"})) << c.chapter;
        // The destructor must give up the web view by itself, as no close or back key comes before
        // it here.
        delete r;
        EXPECT_EQ(FakePlatform::webCalls.back(), "destroy 7") << "the reader takes its web view with it";
    }
}

// The page list's readers (reader_pages.def, which the sample's page check reads) are the
// ones the chapters open.
TEST(ReaderPages, EveryChapterOfThePageListOpensItsListedReader) {
    // Each READER_PAGE row expands to its kReader constant, so the array keeps the order of the
    // list and entry 0 belongs to chapter 1. A row added, removed or moved in the list shifts the
    // chapters after it.
    const int listed[] = {
#define READER_PAGE(stem, reader) kReader##reader,
#include "game/shell/globals/reader_pages.def"
#undef READER_PAGE
    };
    // Stops the test if the list and the chapter count differ, since the loop below would then
    // read past the array or leave rows unchecked.
    ASSERT_EQ(std::size(listed), size_t(kReaderChapterCount));
    for (int c = 1; c <= kReaderChapterCount; ++c) EXPECT_EQ(readerKindOf(c), listed[c - 1]) << c;
}

// Paging ends at 38 and 58: the step back from 39 reaches the contents page, which offers only
// "next", and the step on from 57 reaches a page with no "next". Chapter 60 is a manual page
// outside this run and shows none of the three buttons.
TEST_F(Reader, ManualButtonsFollowThePage) {
    const struct {
        int chapter;
        const char* step;  // "next", "previous", "toc" or "" for the page as opened
        int shown;
        bool contents, next, previous;
    } cases[] = {
        {57, "next", 58, true, false, true},    {39, "previous", 38, false, true, false},
        {45, "", 45, true, true, true},          {60, "", 60, false, false, false},
        {50, "toc", 38, false, true, false},
    };
    for (const auto& c : cases) {
        MythController* r = Open(c.chapter);
        // Loads the page first, because the buttons' visibility is checked even in the cases that
        // click nothing.
        r->viewDidLoad();
        const std::string step = c.step;
        // An empty step also ends up at "ManualToc", which does no harm because the click below is
        // skipped for it.
        const char* button = step == "next" ? "ManualNextPage" : step == "previous" ? "ManualPrevPage" : "ManualToc";
        if (!step.empty()) Click(r->FindChild(button, true));
        EXPECT_EQ(r->chapter, c.shown) << c.chapter << " " << step;
        EXPECT_EQ(r->contentsButton->IsVisible(), c.contents) << c.chapter << " " << step;
        EXPECT_EQ(r->nextPageButton->IsVisible(), c.next) << c.chapter << " " << step;
        EXPECT_EQ(r->previousPageButton->IsVisible(), c.previous) << c.chapter << " " << step;
        delete r;
    }
}

// The detail button switches between the short page and one longer page: level 4 gives the secret
// page, level 2 the full one, and level 1 hides the button. The small layout takes the files
// ending in "_ni". For chapter 16 only a short page is put on the drive, and its button stays
// hidden.
TEST_F(Reader, DetailModesNameTheirPageFiles) {
    for (const char* page : {"Text/SwordStory_mini.html", "Text/SwordStory_full.html", "Text/SwordStory_secret.html",
                             "Text/SwordStory_mini_ni.html", "Text/SwordStory_full_ni.html", "Text/Wanderer_mini.html"})
        PutPage(page);
    const struct {
        int chapter, level;
        bool large;
        std::vector<std::string> pages;  // as opened, then after each toggle
        bool detailShown;
    } cases[] = {
        {2, 4, true, {"Text/SwordStory_mini.html", "Text/SwordStory_secret.html", "Text/SwordStory_mini.html"}, true},
        {2, 2, true, {"Text/SwordStory_mini.html", "Text/SwordStory_full.html", "Text/SwordStory_mini.html"}, true},
        {2, 2, false, {"Text/SwordStory_mini_ni.html", "Text/SwordStory_full_ni.html"}, true},
        {2, 1, true, {"Text/SwordStory_mini.html"}, false},
        {16, 4, true, {"Text/Wanderer_mini.html"}, false},
    };
    for (const auto& c : cases) {
        ThePlayerClan()->mysteryLevel[2] = c.level;
        MythController* r = Open(c.chapter);
        // Has to be set before viewDidLoad, which already picks the first page file by the layout.
        r->largeLayout = c.large;
        FakePlatform::webCalls.clear();
        r->viewDidLoad();
        // Starts at 1 because pages[0] is what viewDidLoad shows. Three pages therefore mean two
        // clicks, the second of which leads back to the short page.
        for (size_t i = 1; i < c.pages.size(); ++i) Click(r->detailButton);
        std::vector<std::string> want;
        for (const std::string& p : c.pages) want.push_back("ram://WyMr/" + p);
        EXPECT_EQ(Navigations(), want) << c.chapter << " level " << c.level << (c.large ? " large" : " small");
        EXPECT_EQ(r->detailButton->IsVisible(), c.detailShown) << c.chapter << " level " << c.level;
        // The picture follows the chapter alone: its name carries neither the detail mode nor the
        // layout.
        EXPECT_EQ(r->lastPicture, std::string("WyMr/textures/Lore/") + readerPageName(c.chapter) + ".jpg");
        delete r;
    }
}

TEST_F(Reader, TheWebViewIsShownOverTheTextArea) {
    MythController* r = Open(38);
    FakePlatform::webCalls.clear();
    r->viewDidLoad();
    const ScreenMetrics& m = ScreenMetrics::instance();
    // The text area is measured in layout units and the web view in device pixels. Both position
    // and size are scaled and cut to whole numbers, and only x gets the horizontal offset as well.
    const zu::CZuVec2 at = r->textArea->GetPos(), size = r->textArea->GetSize();
    const std::string shown = "show 7 " + std::to_string(int(at.x * m.scale() + m.horizontalOffset())) + "," +
                              std::to_string(int(at.y * m.scale())) + "," + std::to_string(int(size.x * m.scale())) + "x" +
                              std::to_string(int(size.y * m.scale()));
    EXPECT_EQ(FakePlatform::webCalls.back(), shown);
    EXPECT_TRUE(Navigations().empty()) << "the contents page file is missing: the view keeps its page";
    EXPECT_FALSE(r->showPage());
    // The same call that has just failed succeeds once the file exists, so the reader looks for
    // the file on each showPage and does not remember the failure.
    PutPage("Manual/toc.html");
    EXPECT_TRUE(r->showPage());
    EXPECT_EQ(Navigations(), (std::vector<std::string>{"ram://WyMr/Manual/toc.html"}));
    EXPECT_EQ(r->currentPage, "Manual/toc.html");
}

TEST_F(Reader, LinksMoveTheReaderOrGoToTheSystem) {
    PutPage("Manual/toc.html");
    PutPage("Manual/Clan.html");
    MythController* r = Open(38);
    r->viewDidLoad();
    EXPECT_EQ(Navigate("rom://WyMr/Manual/toc.html"), 0) << "the page itself";
    EXPECT_EQ(Navigate("rom://WyMr/Manual/Nothing.html"), 1) << "an unknown page is left to the web view";
    // The chapter changes within the callback, while the new page is checked only after the frames
    // have run.
    EXPECT_EQ(Navigate("Clan.html"), 0);
    EXPECT_EQ(r->chapter, 44);
    Frames(2);
    EXPECT_EQ(Navigations().back(), "ram://WyMr/Manual/Clan.html") << "the same reader shows the manual's page";
    EXPECT_TRUE(zu::test::g_stubs.made.empty());

    // Only the file name at the end picks the chapter, as the folder "/x/Text/" is made up.
    // SwordStory is chapter 2, which is the middle number of "105:2:0".
    EXPECT_EQ(Navigate("file:///x/Text/SwordStory.html"), 0);
    Frames(2);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"105:2:0"})) << "a myth opens a myth reader";

    EXPECT_EQ(Navigate("mailto:clan@example.org"), 0);
    // The Clan link had set the chapter to 44; by now the reader is back at the contents page.
    EXPECT_EQ(r->chapter, 38);
    EXPECT_EQ(Navigate("https://example.org/a"), 0);
    EXPECT_EQ(Navigate("rm -rf ~ #http"), 0) << "dealt with, but no address";
    EXPECT_EQ(Navigate("https://example.org/setup.exe"), 0) << "the system would run it";
    // The list is compared whole: the last two links return 0 like the others but add no entry
    // here.
    EXPECT_EQ(FakePlatform::openedUrls,
              (std::vector<std::string>{"exec mailto:clan@example.org", "exec https://example.org/a"}));
}

TEST_F(Reader, ACultureLinkToAMythReplacesTheReader) {
    MythController* r = Open(31);
    EXPECT_EQ(Navigate("Law.html"), 0) << "a culture page stays in this reader";
    Frames(2);
    EXPECT_TRUE(zu::test::g_stubs.made.empty());
    EXPECT_EQ(r->chapter, 35);
    // Names are stored from index 0 and chapters count from 1, so index 8 appears as chapter 9 in
    // "105:9:0". The joined string lives until the call has returned, which keeps the c_str
    // pointer valid.
    EXPECT_EQ(Navigate((readerPageNames[8] + ".html").c_str()), 0) << "a myth page";
    Frames(2);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"105:9:0"}));
}

TEST_F(Reader, CloseAndTheBackKey) {
    MythController* r = Open(5);
    FakePlatform::webCalls.clear();
    EXPECT_TRUE(r->onBackPressed());
    // The callback is taken back before the view is destroyed, so no link can reach a reader that
    // is closing.
    EXPECT_EQ(FakePlatform::webCalls, (std::vector<std::string>{"unregister 0 7", "destroy 7"}));
    EXPECT_EQ(r->webView, 0);
    const size_t queued = CDeferredCalls::instance().size();
    EXPECT_GE(queued, 1u) << "the return to the last main screen is queued";

    auto* story = new MythController();
    view_->AddElement(story);
    EXPECT_EQ(story->readerKind, kReaderNone);
    // The key counts as handled here too, but the number of queued calls stays as it was.
    EXPECT_TRUE(story->onBackPressed());
    EXPECT_EQ(CDeferredCalls::instance().size(), queued) << "a story screen is not closed this way";
    EXPECT_EQ(story->webView, 0) << "the base form makes no web view";
}

TEST_F(Reader, WithoutTheExtensionOrAPageName) {
    // Goes before the reader is opened, as the constructor decides then whether there is a view;
    // webView stays 0 without one.
    FakePlatform::webViewPresent = false;
    zu::ExtStubsReset();
    MythController* r = Open(3);
    EXPECT_EQ(r->webView, 0);
    // No page file was put on the drive, yet the result is true. With a web view, the contents
    // page without its file gives false.
    EXPECT_TRUE(r->showPage()) << "pictures and buttons only";
    EXPECT_EQ(r->lastPicture, "WyMr/textures/Lore/Contests.jpg");
    MythController* none = Open(0);
    EXPECT_FALSE(none->showPage()) << "chapter 0 has no page";
    EXPECT_TRUE(none->lastPicture.empty());
}

// The title is dropped, runs of spaces and line breaks shrink to one space, and the heading is set
// off from the paragraph by one empty line. The label found here is used for all later checks, so
// showPage must refill it and not build another.
TEST_F(Reader, WithoutTheExtensionThePageIsShownAsText) {
    FakePlatform::webViewPresent = false;
    zu::ExtStubsReset();
    Put(base_ / "ram" / "WyMr" / "Manual" / "Clan.html",
        "<html><head><title>x</title></head><body><h1>The clan</h1>\n<p>Your   people\nby group.</p></body></html>");
    MythController* r = Open(44);
    ASSERT_EQ(r->webView, 0);
    EXPECT_TRUE(r->showPage());
    auto* text = dynamic_cast<zu::CZuUILabel*>(r->FindChild("pageText", true));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetCaption(), "The clan\n\nYour people by group.");
    // Chapter 45 has no file on the drive. The caption must be emptied, or the words of chapter 44
    // would stay under the new chapter.
    r->chapter = 45;
    EXPECT_TRUE(r->showPage()) << "a missing page leaves the text empty";
    EXPECT_STREQ(text->GetCaption(), "");
    // An installed game keeps its pages on the data drive and only the player's files on ram://.
    std::filesystem::remove(base_ / "ram" / "WyMr" / "Manual" / "Clan.html");
    Put(base_ / "rom" / "WyMr" / "Manual" / "Clan.html", "<p>From the data</p>");
    r->chapter = 44;
    EXPECT_TRUE(r->showPage());
    EXPECT_STREQ(text->GetCaption(), "From the data");
}

// Paragraphs and a list's end leave an empty line, while breaks and list items leave a single line
// end. An unclosed tag swallows the rest, so "cut <b" gives "cut". A lone "&" and an entity
// without its semicolon stay as written.
TEST(ReaderText, PagesBecomeTheirWords) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>One</p><p>Two</p>", "One\n\nTwo"},
        {"a<br>b<BR/>c", "a\nb\nc"},
        {"<ul><li>x</li><li>y</li></ul>after", "x\ny\n\nafter"},
        {"Tom &amp; Jerry &lt;3&gt; &quot;hi&quot; &#39;s&#39;&nbsp;!", "Tom & Jerry <3> \"hi\" 's' !"},
        {"<style>p { x: 1 }</style><script>var a;</script>seen", "seen"},
        {"  spaced \n\t out  ", "spaced out"},
        {"cut <b", "cut"},
        {"<>x & y&amp", "x & y&amp"},
    };
    for (const auto& c : cases) EXPECT_EQ(pageTextOf(c.html), c.text) << c.html;
}

// A controller made without a chapter starts as kReaderNone with no web view. openManual turns
// that same object into the manual reader at chapter 38, makes its view and loads the contents
// page, without a call to viewDidLoad from here.
TEST_F(Reader, OpenManualInsideAScreen) {
    PutPage("Manual/toc.html");
    auto* story = new MythController();
    view_->AddElement(story);
    story->openManual();
    ASSERT_NE(story->manualRoot, nullptr);
    EXPECT_EQ(story->readerKind, kReaderManual);
    EXPECT_EQ(story->chapter, 38);
    EXPECT_TRUE(story->manualRoot->FindChild("whiteBg", true)->IsVisible());
    EXPECT_EQ(Navigations(), (std::vector<std::string>{"ram://WyMr/Manual/toc.html"}));
    // Only the start is compared, because the rectangle after it depends on the screen's size.
    EXPECT_EQ(FakePlatform::webCalls.back().rfind("show 7 ", 0), 0u);
}

}  // namespace
}  // namespace screens_test
