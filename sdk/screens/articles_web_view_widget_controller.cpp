/*
 * Shows a web page over a see-through panel and tells a listener when the screen closes. The
 * constructor fixes the page's rectangle; show() builds the panel, then creates the view and loads
 * the page out of sight until the view's own event brings it up. Calls on the view go through
 * withWebView(), which turns them into no-ops once the view is gone. close() takes down the view,
 * then the panel, and calls the listener last.
 */
#include "sdk/screens/articles_web_view_widget_controller.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_buttons.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIWidgetPtr;

ArticlesWebViewWidgetController::ArticlesWebViewWidgetController(GUIController* gui, const lang::DStringPtr& url,
                                                                 ArticlesDelegate listener, int32_t width,
                                                                 int32_t height)
    : GUILibWidgetController(gui), url(url), listener(listener) {
    // One zero size alone is not full screen. On a 960 by 640 screen, 600 by 400 gives the corner
    // (180, 120), while 1200 by 400 is too low for full screen and gets viewX = -120.
    fullScreen = (width == 0 && height == 0) || (width >= screenWidth && height >= screenHeight);
    if (fullScreen) {
        viewWidth = screenWidth;
        viewHeight = screenHeight;
        return;
    }
    viewX = (screenWidth - width) >> 1;
    viewY = (screenHeight - height) >> 1;
    viewWidth = width;
    viewHeight = height;
}

// Drops the view while the other members still exist, because its handler is bound to this object.
ArticlesWebViewWidgetController::~ArticlesWebViewWidgetController() { webView = nullptr; }

template <class F>
void ArticlesWebViewWidgetController::withWebView(F&& call) {
    if (!webView) return;
    // The second reference keeps the view alive through the call even if an event clears webView
    // meanwhile, and lets the catch below tell whether webView is still the view that failed.
    const qmt::webview::DWebViewPtr view = webView;
    try {
        call(*view);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        // No platform view behind it (no web-view extension): every later call would fail too.
        if (webView.sameOrEqual(view)) webView = nullptr;
    }
}

GUIWidgetPtr ArticlesWebViewWidgetController::loadLayout() {
    const qmt::util::DHashtablePtr handlers = newHandlerTable();
    bindHandler(handlers, u"OnBackButtonClick", kBackAction);
    LoadedLayout layout = loadSdkLayout(u"gui/webViewArticlesPanel.wxs", handlers, *getGuiController());
    layout.root->seeThrough = true;
    widgetNames = layout.variables;
    return layout.root;
}

void ArticlesWebViewWidgetController::show() {
    GUILibWidgetController::show();
    const GUIWidgetPtr text = findWidget(root, widgetNames, lang::DStringPtr(u"textPanel"));
    if (!text) lang::throwNullPointerException("GUIWidget");
    text->setLabelTextId(lang::DStringPtr(u"QC-T-53"));
    webView = qmt::webview::DWebView::create(
        qmt::webview::DWebView::Handler::bind<&ArticlesWebViewWidgetController::onWebViewEvent>(this));
    withWebView([this](qmt::webview::DWebView& v) {
        // Opened at 1 by 1 and hidden at once, so the panel stays in sight during loading; the
        // real rectangle comes with the later show().
        v.open(0, 0, 1, 1, url);
        v.hide();
    });
}

void ArticlesWebViewWidgetController::onWebViewEvent(const lang::DStringPtr& event, const qmt::util::DHashtablePtr&) {
    if (!event) return;
    if (event->equals(u"close")) return close();
    if (event->equals(u"finished.loading"))
        withWebView([this](qmt::webview::DWebView& v) { v.show(viewX, viewY, viewWidth, viewHeight); });
}

bool ArticlesWebViewWidgetController::reopen(const lang::DObjectPtr&) {
    withWebView([this](qmt::webview::DWebView& v) {
        v.hide();
        v.show(viewX, viewY, viewWidth, viewHeight);
    });
    // True even when no view is left and nothing was shown.
    return true;
}

CommandPtr ArticlesWebViewWidgetController::getCommand(const lang::DStringPtr& name) {
    if (name && name->equals(u"reopen"))
        return CommandPtr(new Command(CommandAction::bind<&ArticlesWebViewWidgetController::reopen>(this)));
    return nullptr;
}

void ArticlesWebViewWidgetController::handleAction(const guilib::GUIActionPtr& action) {
    if (action->type == kBackAction) close();
}

void ArticlesWebViewWidgetController::close() {
    // Closing may drop the last other reference, and the listener still has to be handed this
    // object.
    const lang::DPtr<ArticlesWebViewWidgetController> self(this);
    withWebView([](qmt::webview::DWebView& v) { v.hide(); });
    // Released, the view delivers no more events: its platform view goes with it.
    webView = nullptr;
    GUILibWidgetController::close();
    if (listener.isSet()) listener.invoke(lang::DObjectPtr(this), nullptr, true);
}

}  // namespace com::brightkeel::sdk::gui
