// Display, canvas, key maps, accelerometer and the MIDlet's platform requests.
#include "tests/framework/midlet/midlet_fixture.h"

namespace qmt::test {
namespace {

using namespace microedition;
using Calls = std::vector<std::string>;

// Drives the display, canvases, sensor and link handling through a started engine and checks what
// they report. The Canvas fixture starts the engine without the scripted canvas, so a case makes
// its own LoggingCanvas, hands it to the display and reads its log. The PlatformRequest cases
// instead read the texts that arrive at the recorded system call. Engine, script and recorded
// texts are shared statics that the base fixture resets, so overrides belong after its SetUp.
class Canvas : public MidletTest {
protected:
    void SetUp() override {
        MidletTest::SetUp();
        // After the base SetUp, which resets the script, and before the engine runs startApp,
        // which reads this flag.
        TheScript().makeCanvas = false;
        ASSERT_EQ(Init(), 0);
        display_ = external::GameEngine::getInstance()->getDisplay();
    }
    void TearDown() override {
        // Dropped before the base TearDown deletes the engine the display came from.
        display_ = nullptr;
        MidletTest::TearDown();
    }
    // Needs a running engine; without one the constructor raises DNullPointerException.
    static lang::DPtr<LoggingCanvas> Make() { return lang::DPtr<LoggingCanvas>(new LoggingCanvas()); }
    lcdui::DDisplayPtr display_;
};

TEST_F(Canvas, SetCurrentHidesTheOldOneThenShowsTheNew) {
    const lang::DPtr<LoggingCanvas> a = Make(), b = Make();
    display_->setCurrent(a);
    display_->setCurrent(a);
    EXPECT_EQ(a->log_, (Calls{"show", "hide", "show"})) << "the same one is hidden and shown again";
    EXPECT_TRUE(a->isShown());
    display_->setCurrent(b);
    EXPECT_EQ(a->log_.back(), "hide");
    EXPECT_FALSE(a->isShown());
    EXPECT_TRUE(b->isShown());
    // Null is allowed: the current canvas is hidden and none takes its place.
    display_->setCurrent(nullptr);
    EXPECT_EQ(b->log_, (Calls{"show", "hide"}));
    EXPECT_EQ(display_->getCurrent(), nullptr);
}

TEST_F(Canvas, TheCanvasTakesTheDisplaySizeAndANewContextOnlyForANewSize) {
    const lang::DPtr<LoggingCanvas> c = Make();
    // 640 x 480 is the size that Init() passes to the engine.
    EXPECT_EQ(c->getWidth(), 640);
    EXPECT_EQ(c->getHeight(), 480);
    EXPECT_EQ(c->getKeyLayout(), 0);
    const lcdui::DGraphicsPtr first = c->rawGraphics();
    ASSERT_NE(first, nullptr);
    c->setSize(640, 480);
    EXPECT_EQ(c->rawGraphics(), first) << "the same size keeps the context";
    c->setSize(320, 240);
    EXPECT_NE(c->rawGraphics(), first);
    // getGraphics hands out the context after a reset.
    first->translate(5, 5);
    const lcdui::DGraphicsPtr g = c->getGraphics();
    // The offset set here must be gone at the next getGraphics, or translations would add up from
    // frame to frame.
    g->translate(3, 4);
    EXPECT_EQ(c->getGraphics()->getTranslateX(), 0);
    EXPECT_EQ(c->getGraphics()->getClipWidth(), 640) << "the screen target's size, not the canvas's";
}

TEST_F(Canvas, ACanvasNeedsTheDisplay) {
    // The fixture's TearDown deletes getInstance() once more and relies on it being null by then.
    delete external::GameEngine::getInstance();
    display_ = nullptr;
    EXPECT_EQ(raisedCode([] { Make(); }), lang::DNullPointerException);
}

// Builds a key table of the given length with the codes at one index. Layout(4, 3, {500, 501})
// gives three null elements and then the two codes. A negative index leaves the whole table null;
// any other must be below length.
lang::DObjectPtr Layout(int length, int index, std::vector<int32_t> codes) {
    lang::DObjectArrayPtr table(new lang::DObjectArray(length));
    lang::DintArrayPtr keys(new lang::DintArray(int(codes.size())));
    for (size_t i = 0; i < codes.size(); ++i) keys->data()[i] = codes[i];
    if (index >= 0) table[index] = keys;
    return table;
}

TEST_F(Canvas, KeyMapsFollowTheDefaultTableUnlessALayoutOverridesAnIndex) {
    const lang::DPtr<LoggingCanvas> c = Make();
    struct Case {
        int32_t code, index;
    };
    // Several codes may share an index, as 126 and 72 share 10, and an unknown code such as 999
    // gives -1.
    for (const Case& k : {Case{126, 10}, Case{72, 10}, Case{14, 5}, Case{21, 1}, Case{208, 4}, Case{78, 4},
                          Case{81, 17}, Case{999, -1}})
        EXPECT_EQ(c->getKeyIndex(k.code), k.index) << k.code;

    struct LayoutCase {
        int length, index;
        std::vector<int32_t> codes;
        std::vector<Case> expected;
    };
    // In the last layout index 3 belongs to 500 and 501, so its default codes 19 and 11 fall to
    // -1, while index 10 lies past the length of 4 and keeps its default code 126.
    const LayoutCase layouts[] = {
        // Index 10 taken over by a table holding Back: Back stays 10, the right soft key loses it.
        {11, 10, {126}, {{126, 10}, {72, -1}, {73, 9}}},
        // Without Back in it, Back falls to its other default index.
        {11, 10, {200}, {{126, 18}, {200, 10}, {72, -1}}},
        // A null element overrides nothing; an index past the table's length neither.
        {11, -1, {}, {{126, 10}, {72, 10}}},
        {4, 3, {500, 501}, {{500, 3}, {501, 3}, {19, -1}, {11, -1}, {126, 10}}},
    };
    // Starts at 1, as 0 is the layout a new canvas reports. The layouts all go into the same
    // canvas, so each needs its own number.
    int layout = 1;
    for (const LayoutCase& l : layouts) {
        c->installLayout(layout, Layout(l.length, l.index, l.codes));
        // Has to follow installLayout. The map is built afresh each time: 72 is lost under layout
        // 1 and back at index 10 under layout 3.
        c->buildKeyMap(layout);
        EXPECT_EQ(c->getKeyLayout(), layout);
        for (const Case& k : l.expected) EXPECT_EQ(c->getKeyIndex(k.code), k.index) << layout << ": " << k.code;
        ++layout;
    }
}

TEST_F(Canvas, TheAccelerometerHasFixedValuesAndActsOnlyWhileShown) {
    sensor::DAccelerometerPtr a = sensor::DAccelerometer::getInstance();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->getY(), -9.80665f);
    // Fixed values are 16.16: -9.80665 * 65536 is about -642688.6, which rounding down would turn
    // into -642689.
    EXPECT_EQ(a->getYFixed(), -642688) << "truncated toward zero";
    a->setValues(-1.5f, 0, 2.25f);
    // -1.5 * 65536 = -98304 and 2.25 * 65536 = 147456, both exact.
    EXPECT_EQ(a->getXFixed(), -98304);
    EXPECT_EQ(a->getZFixed(), 147456);
    lang::DPtr<lcdui::DGameCanvas> g(new lcdui::DGameCanvas());
    // The first start and stop run while the canvas is not current, the second pair while it is.
    // The x value set above has to survive both.
    g->startAccelerometer(50);
    g->stopAccelerometer();
    display_->setCurrent(g);
    g->startAccelerometer(50);
    g->stopAccelerometer();
    EXPECT_FLOAT_EQ(a->getX(), -1.5f) << "no sensor changes the readings";
}

class PlatformRequest : public MidletTest {
protected:
    std::string Settings() const override { return MidletTest::Settings() + "StoreHost = store.example.test\n"; }
};

TEST_F(PlatformRequest, UrlsGoToTheOsAsOneText) {
    // Set before Init so that the extension is there whenever the framework looks it up.
    ExecPresent() = true;
    ASSERT_EQ(Init(), 0);
    const midlet::DMIDletPtr m = external::GameEngine::getInstance()->getMidlet();
    struct Case {
        const char16_t* url;
        const char* opened;
    };
    const Case cases[] = {
        {u"page.html", "http://page.html"},
        {u"sapps://123", "http://store.example.test/topApps/topAppsDetail.as?productId=123"},
        {u"http://a.test/x?y=1", "http://a.test/x?y=1"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison proves exactly one call. RecordExec adds "
        // [exit]" when the exit flag is set, so equality also shows that it was not.
        Exec().clear();
        EXPECT_TRUE(m->platformRequest(lang::DStringPtr(c.url)));
        EXPECT_EQ(Exec(), (Calls{c.opened}));
    }
    // Links from servers and settings that the system would run, or hand to another handler:
    // nothing reaches it.
    for (const char16_t* hostile : {u"/proc/self/exe a b x://", u"http://a.test/setup.exe", u"C:/tools/evil.EXE",
                                    u"ftp://host/file", u"http://a.test/x y", u"https://a.test/\n", u"file:///etc/passwd"}) {
        Exec().clear();
        EXPECT_FALSE(m->platformRequest(lang::DStringPtr(hostile)));
        // The text after << is evaluated only when the check fails, so front() is not reached on
        // an empty list.
        EXPECT_TRUE(Exec().empty()) << Exec().front();
    }
    // Any answer but 0 counts as a refusal here; SetUp puts it back to 0 for the next case.
    ExecAnswer() = 1;
    EXPECT_FALSE(m->platformRequest(lang::DStringPtr(u"page.html"))) << "the system refused it";
    EXPECT_FALSE(m->platformRequest(nullptr));
    EXPECT_TRUE(m->openUrlWithPlatformUtils(lang::DStringPtr(u"x"))) << "no platform utilities: nothing to do";
}

TEST(PlainLinks, OnlyPlainAddressesMayGoToTheSystem) {
    // The scheme must stand at the very start, which rules out xhttp. Spaces and control
    // characters, 0x7F among them, are refused wherever they occur. The ending exe is refused in
    // either case and even without a dot, but is accepted inside the path, as in /exe/x.
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"http://a.example", true}, {"https://a.example/x?y=1", true}, {"mailto:a@b", true},
        {"xhttp://a", false},       {"http://a b", false},             {"https://a\n", false},
        {"javascript:http", false}, {nullptr, false},                  {"http://a\x7f", false},
        {"http://a/setup.exe", false}, {"http://a/SETUPEXE", false},   {"https://a/exe/x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(midlet::DMIDlet::isOpenableLink(c.url), c.openable) << (c.url ? c.url : "null");
}

TEST_F(PlatformRequest, UnconfiguredTheStoreIsNowhereAndWithoutTheExtensionNothingOpens) {
    // requestText only builds the text, so it works before Init.
    EXPECT_TRUE(midlet::DMIDlet::requestText(u"sapps://9")->equals(
        u"http://store.example.test/topApps/topAppsDetail.as?productId=9"));
    ASSERT_EQ(Init(), 0);
    // SetUp leaves ExecPresent false, so ExtGetHash answers 1 and there is no function to call.
    EXPECT_FALSE(external::GameEngine::getInstance()->getMidlet()->platformRequest(lang::DStringPtr(u"page.html")));
    EXPECT_TRUE(Exec().empty());
}

TEST_F(Canvas, TheStoreHostDefaultsToAReservedName) {
    // The Canvas fixture adds no StoreHost line, so the built-in default is used. Names under
    // .invalid are reserved and do not resolve.
    EXPECT_TRUE(midlet::DMIDlet::requestText(u"sapps://7")->equals(
        u"http://store.brightkeel.invalid/topApps/topAppsDetail.as?productId=7"));
}

}  // namespace
}  // namespace qmt::test
