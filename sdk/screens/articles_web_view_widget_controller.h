// ArticlesWebViewWidgetController: the news as the server's page in the platform web view.
// A see-through panel of its own ("gui/webViewArticlesPanel.wxs": a text and a back button)
// stays up while the page loads hidden; "finished.loading" shows the view at the
// controller's rectangle, "close" or back closes the screen, and the command "reopen" shows
// the view again. A platform without a web view drops it at the first failing call and keeps
// the panel, which back closes; events and "reopen" then find no view and do nothing.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/webview/web_view.h"
#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::gui {

class ArticlesWebViewWidgetController final : public GUILibWidgetController {
public:
    static constexpr int32_t kBackAction = GUIActionBase + 1;

    // Both sizes 0, or both at least the screen's: the whole screen; else that size, centred.
    ArticlesWebViewWidgetController(GUIController* gui, const lang::DStringPtr& url, ArticlesDelegate listener,
                                    int32_t width, int32_t height);
    ~ArticlesWebViewWidgetController() override;
    QMT_CLASS_NAME(ArticlesWebViewWidgetController)

    // Calls the listener with (this, null, true), again when a covered panel closes later.
    void close() override;
    // "reopen", else null.
    CommandPtr getCommand(const lang::DStringPtr& name) override;
    void show() override;
    bool isFullScreen() override { return fullScreen; }
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr& action) override;

    void onWebViewEvent(const lang::DStringPtr& event, const qmt::util::DHashtablePtr& parameters);
    bool reopen(const lang::DObjectPtr& unused);

    lang::DStringPtr url;
    ArticlesDelegate listener;
    qmt::util::DHashtablePtr widgetNames;
    qmt::webview::DWebViewPtr webView;
    int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    bool fullScreen = false;

private:
    // Runs a call of the web view; a framework failure drops the view for good.
    template <class F>
    void withWebView(F&& call);
};

}  // namespace com::brightkeel::sdk::gui
