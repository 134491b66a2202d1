// The web view over the platform's web-view extension: the platform view is made on the
// first show, and its navigation and finished-loading callbacks come back into handleUrl.
// Game thread only: the callbacks arrive during the platform's yields.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/webview/web_view.h"

namespace qmt::webview {

class DWebViewVelkaro final : public DWebView {
public:
    using DWebView::DWebView;
    ~DWebViewVelkaro() override { destroyView(); }
    QMT_CLASS_NAME(DWebViewVelkaro)
    // The base's DWebView::create, which the platform's wiring hands over.
    static DWebViewPtr create(const Handler& handler);

    void show(int32_t x, int32_t y, int32_t width, int32_t height) override;
    // DIllegalStateException without a platform view.
    void hide() override;
    // DIllegalArgumentException for a null or empty URL, DIllegalStateException without a
    // platform view.
    void navigate(const lang::DStringPtr& url) override;
    void sendJavaScript(const lang::DStringPtr& script) override;
    // Unregisters both callbacks and destroys the platform view.
    void destroyView();

    int32_t handle() const { return handle_; }

    // The platform's callbacks; user data is the view. Nothing escapes them.
    static int32_t onNavigation(void* url, void* view);
    static int32_t onFinishedLoading(void* data, void* view);

    static constexpr int32_t kNavigationCallback = 3;
    static constexpr int32_t kFinishedCallback = 1;

private:
    void requireView() const;
    int32_t handle_ = 0;
};

}  // namespace qmt::webview
