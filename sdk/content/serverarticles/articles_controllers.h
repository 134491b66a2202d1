// The news window classes of one news channel: ArticlesWindowController, which opens the SDK
// GUI's news window (ArticlesInfo) and remembers it; ArticlesButtonController, which shows the
// floating news button and opens the channel's news when it is tapped. Both hold their
// channel by a plain back pointer.
#pragma once

#include <cstdint>

#include "sdk/screens/articles_info.h"
#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::gui {

class ArticlesChannel;

class ArticlesWindowController final : public lang::DObject {
public:
    explicit ArticlesWindowController(ArticlesChannel* channel) : channel(channel) {}
    ~ArticlesWindowController() override;
    QMT_CLASS_NAME(ArticlesWindowController)

    // Replaces an open window; counts the read articles (null entries skipped).
    void showList(const ArticleArrayPtr& articles);
    // Whether a window came.
    bool showWebView(const lang::DStringPtr& url, int32_t width, int32_t height);
    // Runs the window's "reopen" command when it has one; DNullPointerException without a window.
    void reopen();
    // The news window's close listener: handed on to the channel.
    void onWindowClosed(const lang::DObjectPtr& window, const lang::DObjectPtr& articles, bool closed);
    // Clears the shown flag and closes a held window.
    void close();
    // The read articles, null entries skipped.
    static int32_t countRead(const ArticleArrayPtr& list);
    // The open window's list and whether it closes: closing marks every article read; a
    // changed read count becomes the channel's list and is saved.
    void onWindowResult(const ArticleArrayPtr& list, bool closing);

    ArticlesChannel* channel;
    WindowControllerPtr window;
    bool isOpen = false;
    int32_t readCount = 0;
    int32_t readCountAtOpen = 0;

private:
    void open(const lang::DPtr<ArticlesInfo>& info, bool webView, int32_t width, int32_t height);
};
using ArticlesWindowControllerPtr = lang::DPtr<ArticlesWindowController>;

class ArticlesButtonController final : public lang::DObject {
public:
    explicit ArticlesButtonController(ArticlesChannel* channel) : channel(channel) {}
    ~ArticlesButtonController() override;
    QMT_CLASS_NAME(ArticlesButtonController)

    // Replaces a shown button.
    void showButton(int32_t x, int32_t y, int32_t anchor, int32_t newCount);
    // Shows the button again only when it is shown, the channel's window is closed and the
    // count changed.
    void updateCount(int32_t newCount);
    // Opens the channel's news when the tapped window is this controller's button.
    void onTap(const lang::DObjectPtr& tapped);

    ArticlesChannel* channel;
    WindowControllerPtr button;
    int32_t x = 0, y = 0, anchor = 0, newCount = 0;
};
using ArticlesButtonControllerPtr = lang::DPtr<ArticlesButtonController>;

}  // namespace com::brightkeel::sdk::gui
