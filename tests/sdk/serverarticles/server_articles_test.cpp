// Server news: the "newslist" reply, the request URLs and the web-view size, the article
// store, the channels' counters and listener, enabling, language changes, and the news window
// and button over a recording GUI double.
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "sdk/content/serverarticles/articles.h"
#include "sdk/content/serverarticles/server_articles.h"
#include "tests/sdk/serverad/serverad_fixture.h"

namespace qmt::test {
namespace {

using bk::ServerArticles;
using sdkgui::Article;
using sdkgui::ArticleArray;
using sdkgui::ArticleArrayPtr;
using sdkgui::ArticlePtr;

// Copies by range, so a NUL byte inside the text does not end the reply early.
lang::DbyteArrayPtr bytes(const std::string& s) { return arrayOf(Bytes(s.begin(), s.end())); }

// Shows null as "<null>", so that a comparison can tell a missing string from an empty one.
std::string text(const lang::DStringPtr& s) { return s ? utf8(s) : "<null>"; }

// Records the news windows and buttons it opens, and the listener's calls.
class NewsGui final : public FakeGui {
public:
    // Opens nothing: it notes what was asked and keeps the listener, so a test can later play the
    // window's part by invoking onResult. The log gets "web <url> <w>x<h>" or "list <count>", with
    // -1 for a missing array.
    lang::DObjectPtr showArticles(const sdkgui::ArticlesInfoPtr& info, sdkgui::ArticlesDelegate listener,
                                  bool webView, int32_t width, int32_t height) override {
        shown.push_back(info);
        onResult = listener;
        log.push_back(webView ? "web " + text(info->webViewUrl) + " " + std::to_string(width) + "x" +
                                    std::to_string(height)
                              : "list " + std::to_string(info->articles ? info->articles->length() : -1));
        // Only the latest window is held here. A test that looks at an earlier one must take its
        // own reference before the next opens.
        window = new RecordedWindow;
        return lang::DObjectPtr(window.raw());
    }
    sdkgui::WindowControllerPtr showArticlesButton(int32_t, int32_t, int32_t, int32_t count,
                                                   sdkgui::ObjectDelegate) override {
        // Just the count is logged. The button's window is handed over and not kept, so tests see
        // a button being renewed by a second "button" entry.
        log.push_back("button " + std::to_string(count));
        return sdkgui::WindowControllerPtr(new RecordedWindow);
    }
    std::vector<sdkgui::ArticlesInfoPtr> shown;
    sdkgui::ArticlesDelegate onResult;
    lang::DPtr<RecordedWindow> window;
    std::vector<std::string> log;
};

// Notes each call as "channel:count". The bound delegate does not keep this object alive, which
// lets a test drop it and see what the manager does with a dead listener.
class Calls final : public lang::DObject {
public:
    void heard(int32_t channel, int32_t count) { log.push_back(std::to_string(channel) + ":" + std::to_string(count)); }
    ServerArticles::Listener listener() { return ServerArticles::Listener::bind<&Calls::heard>(this); }
    std::vector<std::string> log;
};

// The URLs of the requests the manager queues.
class Urls final : public lang::DObject {
public:
    void added(util::AsyncRequestQueue*, util::AsyncRequest* r) {
        // Requests of other kinds fail the cast and are passed over, so the queue's blocker leaves
        // no entry in the log.
        if (auto* http = dynamic_cast<microedition::io::DAsyncHttpRequestBase*>(r)) log.push_back(utf8(http->getUrl()));
    }
    std::vector<std::string> log;
};

// An article with only id, title and read mark set. It is flagged as stored, so saveArticles will
// write it.
ArticlePtr article(int32_t id, bool read, const char* title = "t") {
    return ArticlePtr(new Article(id, nullptr, str(title), nullptr, nullptr, nullptr, nullptr, read, true));
}

// A nullptr among the items stays as an empty slot in the array; tests use this to check that
// holes are tolerated.
ArticleArrayPtr list(std::initializer_list<ArticlePtr> items) {
    ArticleArrayPtr out(new ArticleArray(int32_t(items.size())));
    int32_t i = 0;
    for (const ArticlePtr& a : items) out->setElementAt(i++, a.raw());
    return out;
}

// Nothing is sent in these tests: requests stop in a blocked queue, and replies are handed
// straight to the manager's reply methods. That lets a test choose the order, the language and the
// failure of each reply.
class News : public ServerAdTest {
protected:
    void SetUp() override {
        ServerAdTest::SetUp();
        news_ = new NewsGui;
        // Set after the base SetUp, so that the recording GUI is the one in place when a test
        // starts.
        bk::BKLib::gui = sdkgui::GUIPtr(news_.raw());
        bk::BKLib::initialized = true;
        // Many expected values rest on this size: URLs carry 1280x720 for the screen and 895x560
        // for the web view.
        bk::BKLib::screenWidth = 1280;
        bk::BKLib::screenHeight = 720;
        languages({"en", "de"});
    }
    void TearDown() override {
        // The manager is released while the language table and the GUI it works with are still
        // there.
        ServerArticles::releaseInstance();
        bk::Strings::languageTable = nullptr;
        bk::BKLib::initialized = false;
        news_ = nullptr;
        ServerAdTest::TearDown();
    }
    // Fills the table with one column per code, all three rows sharing the same array, and selects
    // the first. A test changes language by setting currentLanguage to another column, 1 for "de"
    // by default.
    static void languages(std::initializer_list<const char*> codes) {
        lang::DStringArrayPtr row(new lang::DStringArray(int32_t(codes.size())));
        int32_t i = 0;
        for (const char* c : codes) row->setElementAt(i++, str(c).raw());
        bk::Strings::languageTable = new lang::DObjectArray(3);
        for (int r = 0; r < 3; ++r) bk::Strings::languageTable[r] = row;
        bk::Strings::currentLanguage = 0;
    }
    // A list-window manager whose requests are recorded and never sent.
    lang::DPtr<ServerArticles> manager(const char* guiType = "0") {
        set("SA_GUI_TYPE", guiType);
        set("SA_NWS_URL", "http://127.0.0.1:9/news?l=[l]&ch=[ch]&spec=[spec]");
        set("SA_NWS_CNT_URL", "http://127.0.0.1:9/count?l=[l]");
        const lang::DPtr<ServerArticles> m = ServerArticles::getInstance();
        // Put in before a channel is enabled, so the manager uses this queue for its requests. The
        // delegate must be in place before they are added, or their URLs would go unrecorded.
        m->requestQueue = new util::AsyncRequestQueue;
        m->requestQueue->setAddedDelegate(util::AsyncRequestQueue::Delegate::bind<&Urls::added>(urls_.raw()));
        // Occupies the queue so that the requests added behind it wait and do not go out.
        m->requestQueue->add(util::AsyncRequestPtr(new Blocker));
        return m;
    }
    // The language and channel that go with a reply, in the order the reply methods read them. The
    // language is the one the request was made for, which may differ from the current one.
    static lang::DObjectPtr params(const char* language, int32_t channel) {
        lang::DObjectArrayPtr p(new lang::DObjectArray(2));
        p[0] = str(language);
        p[1] = lang::DObjectPtr(new lang::DInteger(channel));
        return lang::DObjectPtr(p);
    }
    // Dereferences without a check: getChannel gives null until the manager is initialised, so
    // enable a channel or call initialise first.
    static sdkgui::ArticlesChannel& channel(int32_t n) { return *ServerArticles::getChannel(n); }
    // In order: the length of the list, its unread articles, and the id of its last article.
    static std::vector<int32_t> counters(int32_t n) {
        const auto& c = channel(n).counters;
        return {c[0], c[1], c[2]};
    }

    lang::DPtr<NewsGui> news_;
    lang::DPtr<Urls> urls_{new Urls};
    lang::DPtr<Calls> calls_{new Calls};
};

const char kItem[] =
    "<newslist><item><guid>12</guid><pubDate>03.11.2015</pubDate><title>T</title>"
    "<description>D</description><image url='http://p/i.png' cache='k' width='40' height='20'/>"
    "<download text='Get' action='market://x'/><read>0</read></item></newslist>";

TEST_F(News, TheItemOfTheReply) {
    const std::vector<ArticlePtr> got = ServerArticles::parseNewsList(bytes(kItem));
    ASSERT_EQ(got.size(), 1u);
    const Article& a = *got[0];
    EXPECT_EQ(a.id, 12);
    // The reply has day, month, year; the article holds them the other way round, 03.11.2015
    // becoming 2015.11.03.
    EXPECT_EQ(text(a.date), "2015.11.03");
    EXPECT_EQ(text(a.title), "T");
    EXPECT_EQ(text(a.description), "D");
    EXPECT_FALSE(a.read);
    EXPECT_TRUE(a.stored);
    ASSERT_TRUE(a.image);
    EXPECT_EQ(a.image->getWidth(), 40);
    EXPECT_FALSE(a.banner);
    ASSERT_TRUE(a.buttons);
    // The item has a "download" element but no "more", and a missing element makes no button.
    ASSERT_EQ(a.buttons->length(), 1);
    EXPECT_EQ(text(a.buttons->elementAt(0)->id), "download");
    EXPECT_EQ(text(a.buttons->elementAt(0)->caption), "Get");
    EXPECT_EQ(text(a.buttons->elementAt(0)->action), "market://x");
    EXPECT_TRUE(a.findButton(str("download")));
    EXPECT_FALSE(a.findButton(str("more")));
}

TEST_F(News, ItemFieldsOneByOne) {
    struct Case {
        const char* item;
        int32_t id;
        const char* date;
        const char* title;
        const char* buttons;  // names, or "-" for no array
        bool read;
    } cases[] = {
        {"<guid>7</guid><pubDate>2015</pubDate><title>A</title>", 7, "<null>", "A", "-", false},
        {"<guid>x</guid><download text='a' action=''/>", 0, "<null>", "<null>", "-", false},
        {"<download text='a' action='b'/><more text='c' action='d'/><read>1</read>", 0, "<null>", "<null>",
         "download more ", true},
        {"<more text='c' action='d'/><read>true</read>", 0, "<null>", "<null>", "more ", false},
        {"<title/><pubDate>1.2.3.4</pubDate><read/>", 0, "3.2.1", "<null>", "-", false},
        {"<guid>-1</guid><image url=''/><banner url='http://b'/>", -1, "<null>", "<null>", "-", false},
    };
    for (const Case& c : cases) {
        // The unknown element before the item must be skipped without making an article.
        const std::vector<ArticlePtr> got =
            ServerArticles::parseNewsList(bytes(std::string("<newslist><other/><item>") + c.item + "</item></newslist>"));
        ASSERT_EQ(got.size(), 1u) << c.item;
        const Article& a = *got[0];
        EXPECT_EQ(a.id, c.id) << c.item;
        EXPECT_EQ(text(a.date), c.date) << c.item;
        EXPECT_EQ(text(a.title), c.title) << c.item;
        std::string names = a.buttons ? "" : "-";
        // The loop tests the array for null as well, since an item without buttons has none. Each
        // name is followed by a space, hence the one at the end of "download more ".
        for (int32_t i = 0; a.buttons && i < a.buttons->length(); ++i) names += text(a.buttons->elementAt(i)->id) + " ";
        EXPECT_EQ(names, c.buttons) << c.item;
        EXPECT_EQ(a.read, c.read) << c.item;
    }
    // Empty items still become articles, so index 1 exists here.
    EXPECT_TRUE(ServerArticles::parseNewsList(bytes("<newslist><item/><item/></newslist>"))[1]->image.isNull());
}

// Past plain ASCII the reply goes through the framework's text first: a letter beyond ASCII,
// one beyond 16 bits and a NUL byte all reach the article.
TEST_F(News, RepliesBeyondAsciiAreReadAsText) {
    // The literal is split before the "e" because a hex escape would otherwise take it in as
    // another digit. The second part gives its length, 48 bytes, since a plain C string would end
    // at the NUL after "A".
    const std::string reply = std::string("<newslist><item><title>Gr\xC3\xBC\xC3\x9F""e \xF0\x9F\x98\x80</title>") +
                              std::string("<description>A\0B</description></item></newslist>", 48);
    const std::vector<ArticlePtr> got = ServerArticles::parseNewsList(bytes(reply));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0]->title->equals(u"Gr\u00FC\u00DFe \U0001F600"));
    // The expected text writes the NUL as the two bytes C0 80, the modified UTF-8 form, so the C
    // string given to fromUTF8 has no zero byte to stop at.
    EXPECT_TRUE(got[0]->description->equals(lang::DStringPtr(lang::DString::fromUTF8("A\xC0\x80""B"))));
}

TEST_F(News, RepliesThatGiveNoList) {
    // A wrong root, an unclosed element, a root without items and a byte that is not UTF-8 all end
    // the same way: an empty result and no exception. A null reply does too.
    for (const std::string& body : std::vector<std::string>{"", "not xml", "<slideshow><item/></slideshow>", "<newslist/>", "<newslist><item>",
                                   "<newslist><x/></newslist>", std::string("<newslist>\xff</newslist>")})
        EXPECT_TRUE(ServerArticles::parseNewsList(bytes(body)).empty()) << body;
    EXPECT_TRUE(ServerArticles::parseNewsList(nullptr).empty());
}

TEST_F(News, WebViewSize) {
    struct Case {
        // The sizes fit about seven tenths of each side, cut to a whole number, but at least
        // 700x560 and no more than the screen. So 1920 gives 1343, just under the exact 1344; 900
        // would give 630 and is raised to 700; and 640x480 is below the minimum, so it stays
        // whole.
        int32_t w, h, ew, eh;
    } cases[] = {{1280, 720, 895, 560}, {1920, 1080, 1343, 755}, {640, 480, 640, 480},
                 {900, 700, 700, 560},  {1000, 800, 700, 560},  {1001, 800, 700, 560}};
    for (const Case& c : cases)
        EXPECT_EQ(ServerArticles::getWebViewSize(c.w, c.h), (std::vector<int32_t>{c.ew, c.eh})) << c.w << "x" << c.h;
    set("SAWV_RESIZE", "0");
    // With the resize setting at 0 the web view takes the whole screen.
    EXPECT_EQ(ServerArticles::getWebViewSize(1280, 720), (std::vector<int32_t>{1280, 720}));
}

TEST_F(News, UrlsFillPlaceholdersAndReadMarks) {
    const lang::DPtr<ServerArticles> m = ServerArticles::getInstance();
    // Makes the channels without enabling them, so URLs can be built with no request queued.
    m->initialise();
    channel(1).spec = 4;
    // last_id is -1 because channel 1 has had no list yet, and special=4 comes from the spec set
    // above.
    const std::string tail =
        "/external/api/news/latest/?user_id=&game_version=&lang=en&game_id=1234&api_version=2&last_id=-1&special=4&channel=1&prov=0&port=" +
        std::to_string(bk::BKLib::getPortId());
    // Read articles with an id of 0 or more are marked; the placeholder's -1 is not.
    const std::string url = utf8(m->buildListUrl(
        1, list({article(0, true), article(5, true), article(7, false), nullptr, article(9, true), article(-1, true)}),
        str("en")));
    EXPECT_EQ(url.rfind(std::string(utf8(lang::DStringPtr(ServerArticles::kNewsRoot))) + tail, 0), 0u) << url;
    // The last 23 characters are the width and three marks, 11 + 3 * 4. Comparing the very end
    // shows that no mark follows r=9.
    EXPECT_EQ(url.substr(url.size() - 23), "&width=1280&r=0&r=5&r=9");
    set("SA_NWS_URL", "http://h/[wv_ver]|[width]x[height]|[l]");
    // [wv_ver] is filled with nothing here. The same template gives the web view's own size in
    // this URL, but the full screen in the list's URL below.
    EXPECT_EQ(utf8(m->buildWebViewUrl(0)), "http://h/|895x560|en");
    EXPECT_EQ(utf8(m->buildListUrl(0, nullptr, str("en"))), "http://h/|1280x720|en");
    // The count has a setting of its own, so changing SA_NWS_URL leaves this URL at the default
    // root.
    EXPECT_EQ(utf8(m->buildUnreadCountUrl(0)).rfind(utf8(lang::DStringPtr(ServerArticles::kNewsRoot)) +
                                                     "/external/api/news/get_unreaded/?user_id=&",
                                                 0),
              0u);
}

TEST_F(News, ArticleRecordAgainstGoldenBytes) {
    // Runs the body on a fresh stream and returns what it wrote as hex, so records can be compared
    // as text.
    auto write = [](auto&& body) {
        io::DByteArrayOutputStreamPtr out(new io::DByteArrayOutputStream);
        bk::DataOutputStreamExPtr data(new bk::DataOutputStreamEx(io::DOutputStreamPtr(out)));
        body(data);
        return hex(out->toByteArray());
    };
    // The form of a null string is taken from the writer itself, so the golden bytes below depend
    // only on null and empty being written as they are now.
    const std::string nullForm = write([](auto& d) { d->writeMaskedString(nullptr); });
    ArticlePtr a(new Article(258, str("a"), nullptr, str(""), nullptr, nullptr, nullptr, true, true));
    // Masked "a" is 0x61 ^ 32 as two hex digits.
    EXPECT_EQ(write([&](auto& d) { a->writeTo(d); }), "00000102" "00023431" + nullForm + "0000" "00" "00" "00000000" "01");
    ArticlePtr full = ServerArticles::parseNewsList(bytes(kItem))[0];
    // The parsed item has no banner; adding one makes the round trip cover every kind of field.
    full->banner = bk::AsyncImage::create(str("http://p/b.png"), 3, 4, nullptr);
    const std::string record = write([&](auto& d) { full->writeTo(d); });
    // Round trip through the store.
    ServerArticles::saveArticles(list({full, a}), 0, str("en"));
    const ArticleArrayPtr back = ServerArticles::loadArticles(0, str("en"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->length(), 2);
    const Article& b = *back->elementAt(0);
    // Writing the loaded article again must give the same bytes as before saving, which also
    // covers fields not compared one by one below.
    EXPECT_EQ(write([&](auto& d) { back->elementAt(0)->writeTo(d); }), record);
    EXPECT_EQ(b.id, 12);
    EXPECT_EQ(text(b.date), "2015.11.03");
    EXPECT_EQ(text(b.banner->getUrl()), "http://p/b.png");
    EXPECT_EQ(text(b.buttons->elementAt(0)->action), "market://x");
    EXPECT_TRUE(back->elementAt(1)->read);
    // The name joins game id 1234, channel 0 and the language, so each channel has a separate
    // store per language.
    EXPECT_EQ(text(ServerArticles::getStoreName(0, str("en"))), "bk1234SArtcls0en");
}

TEST_F(News, StoreWritesOnlyStoredArticlesAndSurvivesDamage) {
    ArticlePtr placeholder(new Article(-1, nullptr, str("x"), nullptr, nullptr, nullptr, nullptr, false, false));
    // With only a placeholder and a hole there is nothing to write, and no store is made.
    ServerArticles::saveArticles(list({placeholder, nullptr}), 0, str("en"));
    EXPECT_FALSE(ServerArticles::loadArticles(0, str("en")));
    ServerArticles::saveArticles(list({article(1, true), placeholder, article(2, false)}), 0, str("en"));
    ServerArticles::saveArticles(list({placeholder}), 0, str("en"));  // the store stays
    ASSERT_EQ(ServerArticles::loadArticles(0, str("en"))->length(), 2);
    // A record cut inside its second article gives the first.
    const bk::DataInputStreamExPtr in = bk::Utils::readRecordStore(ServerArticles::getStoreName(0, str("en")));
    Bytes whole;
    while (in->available() > 0) whole.push_back(uint8_t(in->readUnsignedByte()));
    // The last three bytes are the second article's read mark and half of its button count, so
    // reading fails inside that article. The list keeps the length the record names, with null in
    // the slot that could not be read.
    whole.resize(whole.size() - 3);
    ASSERT_TRUE(bk::Utils::writeRecordStore(ServerArticles::getStoreName(0, str("en")), arrayOf(whole)));
    const ArticleArrayPtr cut = ServerArticles::loadArticles(0, str("en"));
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->length(), 2);
    EXPECT_EQ(cut->elementAt(0)->id, 1);
    EXPECT_EQ(cut->elementAt(1), nullptr);
    // A count that the record cannot hold is refused before anything is made: no list, as
    // for a missing store.
    whole[0] = 0x7f;
    ASSERT_TRUE(bk::Utils::writeRecordStore(ServerArticles::getStoreName(0, str("en")), arrayOf(whole)));
    EXPECT_FALSE(ServerArticles::loadArticles(0, str("en")));
    // With the top bit set the count is negative. That gives an empty list, unlike the oversized
    // count above, which gives none.
    whole[0] = 0xff;
    ASSERT_TRUE(bk::Utils::writeRecordStore(ServerArticles::getStoreName(0, str("en")), arrayOf(whole)));
    EXPECT_EQ(ServerArticles::loadArticles(0, str("en"))->length(), 0);
}

TEST_F(News, ChannelCountersAndTheListener) {
    manager();
    set("SARTEN0", "1");
    ServerArticles::enableChannel(0, -1, calls_->listener());
    // Before a first list the last id is -1. A null list later sets it to 0, so the two states
    // differ.
    EXPECT_EQ(counters(0), (std::vector<int32_t>{0, 0, -1}));
    ArticleArrayPtr l = list({article(3, false), nullptr, article(8, false)});
    channel(0).setArticles(l);
    // The hole counts towards the length but not as unread: three slots, two unread, last id 8.
    EXPECT_EQ(counters(0), (std::vector<int32_t>{3, 2, 8}));
    channel(0).setArticles(list({article(1, false), article(2, false)}));  // same unread count
    // Marks the article in the shared array, so setting the same list again brings the unread
    // count from 2 to 1 and the listener is called.
    l->elementAt(0)->read = true;
    channel(0).setArticles(l);
    EXPECT_EQ(calls_->log, (std::vector<std::string>{"0:2", "0:1"}));
    // Dropping the list resets the counters, yet the listener is not told, although unread goes
    // from 1 to 0.
    channel(0).setArticles(nullptr);
    EXPECT_EQ(counters(0), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(calls_->log.size(), 2u);
}

TEST_F(News, DefaultSettingsEnableNothing) {
    const lang::DPtr<ServerArticles> m = ServerArticles::getInstance();
    EXPECT_FALSE(ServerArticles::getChannel(0));
    ServerArticles::enableChannel(0, -1, {});
    EXPECT_FALSE(ServerArticles::isChannelEnabled(0));
    EXPECT_FALSE(m->started);
    EXPECT_FALSE(m->requestQueue);
    // Without settings the GUI type is 2, neither the list window (0) nor the web view (1), and
    // enabling a channel starts nothing.
    EXPECT_EQ(m->guiType, 2);
    EXPECT_FALSE(ServerArticles::showArticles(0));
    // Index 2 is out of range and raises, whereas a valid channel that does not exist yet gives
    // null.
    EXPECT_EQ(raised([] { ServerArticles::getChannel(2); }), lang::DIndexOutOfBoundsException);
}

TEST_F(News, EnablingChannelsAndTheListener) {
    const lang::DPtr<ServerArticles> m = manager();
    set("SARTEN0", "1");
    ServerArticles::enableChannel(1, 3, {});  // SARTEN1 absent
    EXPECT_FALSE(ServerArticles::isChannelEnabled(1));
    ServerArticles::enableChannel(0, 3, calls_->listener());
    // Enabling an enabled channel again changes nothing: spec stays 3, the listener stays, and no
    // second request is queued.
    ServerArticles::enableChannel(0, 5, {});
    EXPECT_EQ(channel(0).spec, 3);
    EXPECT_EQ(channel(0).state, 1);
    EXPECT_EQ(urls_->log, (std::vector<std::string>{"http://127.0.0.1:9/news?l=en&ch=0&spec=3"}));
    lang::DPtr<Calls> second(new Calls);
    set("SARTEN1", "true");
    // "true" switches a channel on just as "1" does. There is one listener for all channels, so
    // this one takes over from the first, even for counts of channel 0.
    ServerArticles::enableChannel(1, 0, second->listener());
    ServerArticles::notifyListener(0, 4);
    EXPECT_TRUE(calls_->log.empty());
    EXPECT_EQ(second->log, (std::vector<std::string>{"0:4"}));
    second = nullptr;  // a listener that died is dropped, not raised at every count
    EXPECT_EQ(raised([] { ServerArticles::notifyListener(0, 5); }), 0u);
    EXPECT_EQ(raised([] { ServerArticles::notifyListener(1, 6); }), 0u);
    // A second update cancels the queued request first.
    ServerArticles::update(0, true);
    EXPECT_EQ(m->requestQueue->size(), 1);
}

TEST_F(News, AnUnknownGuiTypeRaises) {
    manager("5");
    set("SARTEN0", "1");
    // The bad type goes unnoticed when the manager is made and raises only when a channel is
    // enabled.
    EXPECT_EQ(raised([] { ServerArticles::enableChannel(0, -1, {}); }), lang::DIllegalStateException);
}

TEST_F(News, RepliesSetStoreOrFallBack) {
    const lang::DPtr<ServerArticles> m = manager();
    set("SARTEN0", "1");
    ServerArticles::enableChannel(0, -1, calls_->listener());
    m->onArticlesReply(bytes(kItem), params("en", 0));
    EXPECT_EQ(channel(0).state, 2);
    EXPECT_EQ(counters(0), (std::vector<int32_t>{1, 1, 12}));
    EXPECT_EQ(ServerArticles::loadArticles(0, str("en"))->length(), 1);
    const ArticleArrayPtr held = channel(0).articles;
    // A well-formed reply without items does not clear the channel; the same array stays.
    m->onArticlesReply(bytes("<newslist/>"), params("en", 0));
    EXPECT_EQ(channel(0).articles.raw(), held.raw());
    // A null reply is a failed request: the state falls to 0, but the list already held is kept.
    m->onArticlesReply(nullptr, params("en", 0));
    EXPECT_EQ(channel(0).state, 0);
    EXPECT_EQ(channel(0).articles.raw(), held.raw());
    // In another language without a store the failure leaves no list.
    m->onArticlesReply(bytes(""), params("de", 0));
    // The English list is not kept for a German request: with no "de" store to fall back on, the
    // channel ends up empty, and the listener hears nothing of it.
    EXPECT_FALSE(channel(0).articles);
    EXPECT_EQ(counters(0), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(calls_->log, (std::vector<std::string>{"0:1"}));
}

TEST_F(News, ReadMarksFollowTheLanguage) {
    const lang::DPtr<ServerArticles> m = manager();
    set("SARTEN0", "1");
    // Article 5 is read in English only, 6 in neither language, and 7 exists only in German, so
    // just 5 can carry a mark across.
    ServerArticles::saveArticles(list({article(5, true), article(6, false)}), 0, str("en"));
    ServerArticles::saveArticles(list({article(5, false), article(6, false), article(7, false)}), 0, str("de"));
    ServerArticles::enableChannel(0, -1, {});
    m->onArticlesReply(bytes("<newslist/>"), params("en", 0));
    bk::Strings::currentLanguage = 1;
    // After the language change this copies the marks into the German store before it builds the
    // request, which is why the new URL already has r=5.
    ServerArticles::updateAll();
    const ArticleArrayPtr de = ServerArticles::loadArticles(0, str("de"));
    EXPECT_TRUE(de->elementAt(0)->read);
    EXPECT_FALSE(de->elementAt(1)->read);
    EXPECT_EQ(urls_->log.back(), "http://127.0.0.1:9/news?l=de&ch=0&spec=-1&r=5");
    // Null means no mark had to change: article 5 is now read in both lists.
    EXPECT_EQ(ServerArticles::copyReadMarks(de, ServerArticles::loadArticles(0, str("en"))), nullptr);
}

TEST_F(News, UnreadCountReply) {
    const lang::DPtr<ServerArticles> m = manager("1");
    set("SARTEN0", "1");
    ServerArticles::enableChannel(0, -1, calls_->listener());
    EXPECT_EQ(urls_->log, (std::vector<std::string>{"http://127.0.0.1:9/count?l=en"}));
    // The rows run in order on one channel. A body that is no number keeps the count before it, so
    // "many" and the empty reply both leave the 16 of the second row.
    const struct {
        const char* body;
        int32_t unread;
    } cases[] = {{"7", 7}, {"0x10", 16}, {"many", 16}, {"", 16}};
    for (const auto& c : cases) {
        m->onUnreadCountReply(bytes(c.body), params("en", 0));
        EXPECT_EQ(channel(0).counters[1], c.unread) << c.body;
    }
    // Counts that arrive for the web view do not reach the listener.
    EXPECT_TRUE(calls_->log.empty());
}

TEST_F(News, TheListWindowMarksEverythingReadOnClose) {
    const lang::DPtr<ServerArticles> m = manager();
    set("SARTEN0", "1");
    ServerArticles::enableChannel(0, -1, calls_->listener());
    EXPECT_FALSE(ServerArticles::showArticles(0));  // no articles
    EXPECT_TRUE(g_events.empty());
    // Swaps the 11 characters of the closing tag for a second item and the tag again, so the
    // channel holds articles 12 and 13, both unread.
    m->onArticlesReply(bytes(std::string(kItem).replace(std::string(kItem).find("</newslist>"), 11,
                                                        "<item><guid>13</guid></item></newslist>")),
                       params("en", 0));
    channel(0).buttonController->showButton(1, 2, 3, 2);
    ASSERT_TRUE(ServerArticles::showArticles(0));
    EXPECT_EQ(g_events, (std::vector<std::string>{"news_show"}));
    EXPECT_TRUE(ServerArticles::isWindowOpen(0));
    EXPECT_FALSE(ServerArticles::showArticles(0));  // already open
    ASSERT_EQ(news_->shown.size(), 1u);
    const ArticleArrayPtr shown = news_->shown[0]->articles;
    // A report while open with no change in read articles does nothing.
    news_->onResult.invoke(news_->window, lang::DObjectPtr(shown), false);
    // The last argument says whether the window has closed. Closing marks both articles read,
    // saves them, and brings the listener and the button to 0.
    news_->onResult.invoke(news_->window, lang::DObjectPtr(shown), true);
    EXPECT_FALSE(ServerArticles::isWindowOpen(0));
    EXPECT_EQ(news_->window->closes, 0) << "the window closed itself";
    EXPECT_EQ(counters(0), (std::vector<int32_t>{2, 0, 13}));
    EXPECT_EQ(calls_->log, (std::vector<std::string>{"0:2", "0:0"}));
    EXPECT_TRUE(ServerArticles::loadArticles(0, str("en"))->elementAt(1)->read);
    // The final "button 0" shows that the button on screen was opened again with the new count.
    EXPECT_EQ(news_->log, (std::vector<std::string>{"button 2", "list 2", "button 0"}));
}

TEST_F(News, PlaceholderAndWebView) {
    const lang::DPtr<ServerArticles> m = manager();
    set("SARTEN0", "1");
    set("SA_EMPTY_TITLE", "Nothing yet");
    ServerArticles::enableChannel(0, -1, {});
    // Called directly because showArticles refuses a channel without articles, so the placeholder
    // would not be reached through it.
    m->showArticlesList(0);
    ASSERT_EQ(news_->shown.size(), 1u);
    const Article& p = *news_->shown[0]->articles->elementAt(0);
    EXPECT_EQ(p.id, -1);
    EXPECT_FALSE(p.stored);
    EXPECT_EQ(text(p.title), "Nothing yet");
    // This text has no setting in the test, so the setting's own name is shown in its place.
    EXPECT_EQ(text(p.description), "SA_EMPTY_TEXT");
    m->guiType = ServerArticles::kWebView;
    ServerArticles::closeArticles(0);
    EXPECT_EQ(channel(0).counters[0], 0) << "the web view has no list";
    set("SA_NWS_URL", "http://h/[l]");
    // Unlike the list window, the web view opens with no articles in the channel.
    ASSERT_TRUE(ServerArticles::showArticles(0));
    EXPECT_EQ(news_->log.back(), "web http://h/en 895x560");
}

TEST_F(News, ARequestThatCannotStartCountsAsFailed) {
    const lang::DPtr<ServerArticles> m = ServerArticles::getInstance();
    set("SA_GUI_TYPE", "0");
    set("SARTEN0", "1");
    set("SA_NWS_URL", "no address");
    ServerArticles::saveArticles(list({article(4, false)}), 0, str("en"));
    ServerArticles::enableChannel(0, -1, {});
    // The request fails while the channel is being enabled, and the stored article is loaded at
    // once without a reply: one article, unread, id 4.
    EXPECT_EQ(channel(0).state, 0);
    EXPECT_EQ(counters(0), (std::vector<int32_t>{1, 1, 4}));
}

TEST_F(News, AReportWhileOpenSavesAndANewListReopens) {
    const lang::DPtr<ServerArticles> m = manager();
    set("SARTEN0", "1");
    ServerArticles::enableChannel(0, -1, calls_->listener());
    m->onArticlesReply(bytes(kItem), params("en", 0));
    ASSERT_TRUE(ServerArticles::showArticles(0));
    const ArticleArrayPtr shown = news_->shown[0]->articles;
    // Plays the window marking an article as read in the array it was given. The report that
    // follows, with false, must save the mark and lower the count without closing the window.
    shown->elementAt(0)->read = true;
    news_->onResult.invoke(news_->window, lang::DObjectPtr(shown), false);
    EXPECT_TRUE(ServerArticles::isWindowOpen(0));
    EXPECT_EQ(channel(0).counters[1], 0);
    EXPECT_TRUE(ServerArticles::loadArticles(0, str("en"))->elementAt(0)->read);
    // A new list while the window is open closes it and shows the new one.
    const lang::DPtr<RecordedWindow> first = news_->window;
    ServerArticles::setArticles(0, list({article(20, false), article(21, false)}));
    EXPECT_EQ(first->closes, 1);
    EXPECT_EQ(news_->shown.size(), 2u);
    EXPECT_EQ(news_->shown[1]->articles->length(), 2);
    EXPECT_EQ(calls_->log, (std::vector<std::string>{"0:1", "0:0", "0:2"}));
}

TEST_F(News, PauseAndResumeTheOpenWindowsImages) {
    const lang::DPtr<ServerArticles> m = manager();
    set("SARTEN0", "1");
    ServerArticles::enableChannel(0, -1, {});
    m->onArticlesReply(bytes(kItem), params("en", 0));
    ASSERT_TRUE(ServerArticles::showArticles(0));
    const bk::AsyncImagePtr image = bk::AsyncImage::create(str("/p40x20.png"), 40, 20, nullptr);
    // Put into the open window's article, since pausing and resuming act on the pictures of the
    // articles being shown.
    channel(0).articles->elementAt(0)->image = image;
    image->load();
    ASSERT_TRUE(image->isLoaded());
    ServerArticles::onPause();
    EXPECT_FALSE(image->isLoaded());
    ServerArticles::onResume();  // the recorded window has no "reopen" command
    EXPECT_TRUE(image->isLoaded());
    EXPECT_TRUE(ServerArticles::isWindowOpen(0));
    // Closing frees the pictures too, not just pausing.
    ServerArticles::closeArticles(0);
    EXPECT_FALSE(image->isLoaded());
    EXPECT_FALSE(ServerArticles::isWindowOpen(0));
}

TEST_F(News, TheAdvertModeCountsTheRibbonsItems) {
    const lang::DPtr<ServerArticles> m = ServerArticles::getInstance();
    m->initialise();
    ServerArticles::enableChannel(0, -1, calls_->listener());
    // No setting enables the channel here, so the started flag and the listener are put in by
    // hand.
    m->started = true;
    m->listener = calls_->listener();
    const lang::DPtr<bk::ServerAd> ribbon = bk::ServerAd::getInstance(bk::ServerAd::kNewsRibbon);
    for (const char* id : {"1", "2", "3"})
        ribbon->banners->addElement(lang::DObjectPtr(new bk::ServerAdBanner(str(id), str(""), str("/p40x20.png"), str("1"))));
    // A failed ribbon counts nothing, even though its banners are already in place.
    m->onServerAdNewsLoaded(false);
    EXPECT_EQ(ServerArticles::getArticlesCount(0, true), 0);
    m->onServerAdNewsLoaded(true);
    // The repeated success leaves the count at 3, so the listener is called once only.
    m->onServerAdNewsLoaded(true);
    EXPECT_EQ(ServerArticles::getArticlesCount(0, true), 3);
    // The three banners count as total and as unread; the last id stays -1 because no article list
    // was set.
    EXPECT_EQ(counters(0), (std::vector<int32_t>{3, 3, -1}));
    EXPECT_EQ(calls_->log, (std::vector<std::string>{"0:3"}));
    m->setServerAdShown(true);
    EXPECT_TRUE(ServerArticles::isWindowOpen(0));
}

}  // namespace
}  // namespace qmt::test
