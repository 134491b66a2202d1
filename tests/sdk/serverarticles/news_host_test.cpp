// The news channel against a fake news host on a loopback server: the list request goes out
// with its placeholders and read marks, and the reply becomes the channel's list and store.
#include <functional>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/content/serverarticles/server_articles.h"
#include "tests/framework/net_loopback/http_server.h"
#include "tests/framework/net_loopback/loopback_socket.h"
#include "tests/sdk/loopback_replies.h"
#include "tests/sdk/serverad/serverad_fixture.h"

namespace qmt::test {
namespace {

using bk::ServerArticles;

// Article 12 is unread and 14 is read, so the channel must count two articles, one unread, and 14
// as the last id. The second title is UTF-8 beyond ASCII and must come through whole.
const char kList[] =
    "<?xml version='1.0' encoding='UTF-8'?><newslist><item><guid>12</guid><pubDate>03.11.2015</pubDate>"
    "<title>T</title><download text='Get' action='market://x'/><read>0</read></item>"
    "<item><guid>14</guid><title>\xc3\xa9t\xc3\xa9</title><read>1</read></item></newslist>";

// Requests here really travel over loopback sockets. A fixture is made anew for each test, so the
// port changes and URLs have to be built from base().
class NewsHost : public ServerAdTest {
protected:
    void SetUp() override {
        ServerAdTest::SetUp();
        bk::BKLib::initialized = true;
        lang::DStringArrayPtr codes(new lang::DStringArray(1));
        codes->setElementAt(0, str("en").raw());
        // The three rows share one array of codes, so language 0 is "en" whichever row is read.
        bk::Strings::languageTable = new lang::DObjectArray(3);
        for (int r = 0; r < 3; ++r) bk::Strings::languageTable[r] = codes;
        bk::Strings::currentLanguage = 0;
        scheduler_ = util::DTaskScheduler::getInstance();
        ASSERT_NE(scheduler_, nullptr);
    }
    void TearDown() override {
        // The manager goes first; one more scheduler pass then lets queued work run while the
        // language table and the base fixture still stand.
        ServerArticles::releaseInstance();
        scheduler_->run();
        bk::Strings::languageTable = nullptr;
        bk::BKLib::initialized = false;
        ServerAdTest::TearDown();
    }
    bool frames(const std::function<bool()>& done) { return RunFrames(scheduler_, done); }
    // A store of one article for channel 0 in English.
    static void storeOne(int32_t id, bool read) {
        sdkgui::ArticleArrayPtr l(new sdkgui::ArticleArray(1));
        // The last argument marks the article as stored; saveArticles leaves out those without it.
        l->setElementAt(0, new sdkgui::Article(id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, read, true));
        ServerArticles::saveArticles(l, 0, str("en"));
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

    // By the path without its query.
    LoopbackHttpServer server_{[](const std::string& path, const std::string&) {
        // "/count?w=895" becomes "/count". Without a question mark find gives npos, and substr
        // keeps the whole path.
        const std::string route = path.substr(0, path.find('?'));
        if (route == "/news") return Ok(kList);
        // The hexadecimal form checks that the count's reader accepts the 0x prefix; it must give
        // 5.
        if (route == "/count") return Ok("0x05");
        // Other routes, "/empty" among them, succeed with an empty body, which is not the same as
        // a failed connection.
        return Ok("");
    }};
    // Declared after the server, so the sockets are destroyed before it.
    LoopbackSockets sockets_;
    util::DTaskScheduler* scheduler_ = nullptr;
};

TEST_F(NewsHost, TheListComesFromTheHost) {
    set("SA_GUI_TYPE", "0");
    set("SARTEN0", "1");
    set("SA_NWS_URL", (base() + "/news?l=[l]&ch=[ch]&spec=[spec]&gid=[gid]").c_str());
    // Must be stored before the channel is enabled: enabling builds the request, and this read
    // article is what puts r=9 into it.
    storeOne(9, true);
    ServerArticles::enableChannel(0, 3, {});
    ASSERT_TRUE(frames([] { return ServerArticles::getChannel(0)->state == 2; }));
    const sdkgui::ArticlesChannel& c = *ServerArticles::getChannel(0);
    EXPECT_EQ(c.counters[0], 2);
    EXPECT_EQ(c.counters[1], 1);
    EXPECT_EQ(c.counters[2], 14);
    EXPECT_EQ(utf8(c.articles->elementAt(1)->title), "\xc3\xa9t\xc3\xa9");
    const std::vector<std::string> requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind from position 0 is a prefix test. The space at the end of the text shows that the URL
    // stops after r=9.
    EXPECT_EQ(requests[0].rfind("GET /news?l=en&ch=0&spec=3&gid=1234&r=9 ", 0), 0u) << requests[0];
    const sdkgui::ArticleArrayPtr stored = ServerArticles::loadArticles(0, str("en"));
    ASSERT_TRUE(stored);
    // The reply replaced the stored list: article 9 is gone, and 12 and 14 are there.
    EXPECT_EQ(stored->length(), 2);
    EXPECT_EQ(stored->elementAt(0)->id, 12);
}

TEST_F(NewsHost, AnEmptyReplyKeepsTheStoredList) {
    set("SA_GUI_TYPE", "0");
    set("SARTEN0", "1");
    set("SA_NWS_URL", (base() + "/empty").c_str());
    storeOne(4, false);
    ServerArticles::enableChannel(0, -1, {});
    // Waits for the list, not for a state, since the fallback to the store ends in state 0. The
    // one stored article is unread, hence the count of 1.
    ASSERT_TRUE(frames([] { return ServerArticles::getChannel(0)->articles != nullptr; }));
    EXPECT_EQ(ServerArticles::getChannel(0)->state, 0);
    EXPECT_EQ(ServerArticles::getArticlesCount(0, false), 1);
}

TEST_F(NewsHost, TheUnreadCountOfTheWebView) {
    set("SA_GUI_TYPE", "1");
    set("SARTEN0", "1");
    set("SA_NWS_CNT_URL", (base() + "/count?w=[width]").c_str());
    bk::BKLib::screenWidth = 1280;
    ServerArticles::enableChannel(0, -1, {});
    ASSERT_TRUE(frames([] { return ServerArticles::getArticlesCount(0, false) == 5; }));
    // The [width] of the count request is the web view's, 895, and not the screen's 1280.
    EXPECT_EQ(server_.requests().at(0).rfind("GET /count?w=895 ", 0), 0u) << server_.requests().at(0);
}

}  // namespace
}  // namespace qmt::test
