// The server news: one manager for news channels 0 and 1. An enabled channel downloads its
// "newslist" reply, keeps the articles per channel and language in a record store, counts the
// unread ones for its news button and the game's listener, and shows them as the SDK's list
// window, a web view of the news site or server advert 100 ("SA_GUI_TYPE" 0, 1, 2). Channels
// are switched on by "SARTEN" + number; with the default settings none is. Game fibre only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/async_request.h"
#include "sdk/content/serverarticles/articles.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class ServerArticles : public lang::DObject {
public:
    enum GuiType : int32_t { kListWindow = 0, kWebView = 1, kServerAd = 2 };
    // The roots of the built-in templates.
    static constexpr const char16_t* kNewsRoot = u"http://news.brightkeel.invalid";
    static constexpr const char16_t* kWebClientRoot = u"http://web.brightkeel.invalid";
    // The placeholder article's title and description: SDK text settings.
    static constexpr const char16_t* kEmptyTitleKey = u"SA_EMPTY_TITLE";
    static constexpr const char16_t* kEmptyTextKey = u"SA_EMPTY_TEXT";

    // Channel number, unread count.
    using Listener = lang::WeakDelegateOf<void(int32_t, int32_t)>;

    ServerArticles() = default;
    ~ServerArticles() override;
    QMT_CLASS_NAME(ServerArticles)

    // Created on first use.
    static lang::DPtr<ServerArticles> getInstance();
    static bool hasInstance() { return instance_ != nullptr; }
    static void releaseInstance() { instance_ = nullptr; }

    static void enableChannel(int32_t channel, int32_t spec, const Listener& listener);
    static bool isChannelAvailable(int32_t channel);
    static bool isChannelEnabled(int32_t channel);
    // Null before the channels exist; DIndexOutOfBoundsException outside 0..1.
    static gui::ArticlesChannelPtr getChannel(int32_t channel);
    static void update(int32_t channel, bool force);
    // After a language change.
    static void updateAll();
    // False when nothing is shown; DIllegalStateException for an unknown GUI type.
    static bool showArticles(int32_t channel);
    static void closeArticles(int32_t channel);
    static void setArticles(int32_t channel, const gui::ArticleArrayPtr& list);
    static void saveAll();
    static int32_t getArticlesCount(int32_t channel, bool total);
    static bool isWindowOpen(int32_t channel);
    static void onPause();
    static void onResume();
    static void notifyListener(int32_t channel, int32_t count);

    // The steps, open to the tests.
    void initialise();
    void requestArticles(const lang::DStringPtr& url, const lang::DStringPtr& language, int32_t channel);
    void onArticlesReply(const lang::DbyteArrayPtr& body, const lang::DObjectPtr& parameters);
    void requestUnreadCount(int32_t channel);
    void onUnreadCountReply(const lang::DbyteArrayPtr& body, const lang::DObjectPtr& parameters);
    lang::DStringPtr buildListUrl(int32_t channel, const gui::ArticleArrayPtr& articles,
                                  const lang::DStringPtr& language) const;
    lang::DStringPtr buildWebViewUrl(int32_t channel) const;
    lang::DStringPtr buildUnreadCountUrl(int32_t channel) const;
    lang::DStringPtr fillUrlTemplate(lang::DStringPtr url, const gui::ArticleArrayPtr& articles, int32_t channel,
                                     const lang::DStringPtr& language, int32_t width, int32_t height) const;
    // {width, height} shrunk for the web view when "SAWV_RESIZE" is on.
    static std::vector<int32_t> getWebViewSize(int32_t width, int32_t height);
    // An empty list for a body that does not parse or has another root.
    static std::vector<gui::ArticlePtr> parseNewsList(const lang::DbyteArrayPtr& body);
    static lang::DStringPtr getStoreName(int32_t channel, const lang::DStringPtr& language);
    // Nothing is written without stored articles; store errors are dropped.
    static void saveArticles(const gui::ArticleArrayPtr& list, int32_t channel, const lang::DStringPtr& language);
    // Null without a store; a damaged one gives the articles read so far.
    static gui::ArticleArrayPtr loadArticles(int32_t channel, const lang::DStringPtr& language);
    // Read marks of source copied by id onto target's unread articles; target when one was.
    static gui::ArticleArrayPtr copyReadMarks(const gui::ArticleArrayPtr& target, const gui::ArticleArrayPtr& source);
    void saveChannel(int32_t channel);
    bool showArticlesList(int32_t channel);
    bool showArticlesWebView(int32_t channel);
    void requestServerAdNews(int32_t channel);
    void onServerAdNewsLoaded(bool success);
    void setServerAdShown(bool shown);

    int32_t guiType = kServerAd;
    bool started = false;
    lang::DStringPtr storeName;
    lang::DPtr<gui::ArticlesChannelArray> channels;
    qmt::util::AsyncRequestQueuePtr requestQueue;
    Listener listener;
    bool serverAdShown = false;
    int32_t serverAdCount = 0;
    bool initialised = false;

private:
    gui::ArticlesChannel& channelAt(int32_t channel) const;
    static inline lang::DPtr<ServerArticles> instance_;
};

}  // namespace com::brightkeel::sdk
