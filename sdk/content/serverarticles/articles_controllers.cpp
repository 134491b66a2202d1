#include "sdk/content/serverarticles/articles_controllers.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/content/serverarticles/articles.h"
#include "sdk/content/serverarticles/server_articles.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/screens/sdk_buttons.h"

namespace com::brightkeel::sdk::gui {

namespace {

GUIPtr requireGui() {
    const GUIPtr gui = BKLib::getGUI();
    if (!gui) lang::throwNullPointerException("GUI");
    return gui;
}

}  // namespace

ArticlesWindowController::~ArticlesWindowController() { window = nullptr; }

int32_t ArticlesWindowController::countRead(const ArticleArrayPtr& list) {
    int32_t n = 0;
    for (int32_t i = 0; list && i < list->length(); ++i) {
        const Article* a = list->elementAt(i);
        if (a && a->read) ++n;
    }
    return n;
}

void ArticlesWindowController::close() {
    isOpen = false;
    if (!window) return;
    const WindowControllerPtr old = window;
    window = nullptr;
    old->close();
}

void ArticlesWindowController::onWindowResult(const ArticleArrayPtr& list, bool closing) {
    if (!window || !isOpen || !channel) return;
    const int32_t index = channel->index;
    if (list) {
        if (closing)
            for (int32_t i = 0; i < list->length(); ++i)
                if (Article* a = list->elementAt(i)) a->read = true;
        const int32_t n = countRead(list);
        if (n != readCount) {
            ServerArticles::setArticles(index, list);
            ServerArticles::saveAll();
            readCount = n;
        }
    }
    if (closing) {
        window = nullptr;
        ServerArticles::closeArticles(index);
    }
}

void ArticlesWindowController::open(const lang::DPtr<ArticlesInfo>& info, bool webView, int32_t width,
                                    int32_t height) {
    close();
    const lang::DObjectPtr shown = requireGui()->showArticles(
        info, ArticlesDelegate::bind<&ArticlesWindowController::onWindowClosed>(this), webView, width, height);
    window = WindowControllerPtr(dynamic_cast<WindowController*>(shown.raw()));
    isOpen = static_cast<bool>(window);
}

void ArticlesWindowController::showList(const ArticleArrayPtr& articles) {
    open(lang::DPtr<ArticlesInfo>(new ArticlesInfo(articles, nullptr)), false, 0, 0);
    readCount = readCountAtOpen = countRead(articles);
}

bool ArticlesWindowController::showWebView(const lang::DStringPtr& url, int32_t width, int32_t height) {
    open(lang::DPtr<ArticlesInfo>(new ArticlesInfo(nullptr, url)), true, width, height);
    return isOpen;
}

void ArticlesWindowController::reopen() {
    if (!window) lang::throwNullPointerException("WindowController");
    if (const CommandPtr command = window->getCommand(lang::DStringPtr(u"reopen"))) command->execute(nullptr);
}

void ArticlesWindowController::onWindowClosed(const lang::DObjectPtr& shown, const lang::DObjectPtr& articles,
                                              bool closed) {
    if (channel) channel->onWindowClosed(shown, articles, closed);
}

ArticlesButtonController::~ArticlesButtonController() { button = nullptr; }

void ArticlesButtonController::showButton(int32_t x_, int32_t y_, int32_t anchor_, int32_t count) {
    if (button) {
        const WindowControllerPtr old = button;
        button = nullptr;
        old->close();
    }
    x = x_;
    y = y_;
    anchor = anchor_;
    newCount = count;
    button = requireGui()->showArticlesButton(x, y, anchor, newCount,
                                              ObjectDelegate::bind<&ArticlesButtonController::onTap>(this));
}

void ArticlesButtonController::updateCount(int32_t count) {
    if (!button || !channel || ServerArticles::isWindowOpen(channel->index) || count == newCount) return;
    showButton(x, y, anchor, count);
}

void ArticlesButtonController::onTap(const lang::DObjectPtr& tapped) {
    if (!button || !channel || !button.sameOrEqual(tapped)) return;
    ServerArticles::showArticles(channel->index);
}

}  // namespace com::brightkeel::sdk::gui
