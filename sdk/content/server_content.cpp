/*
 * Forwards the core's calls to the static entry points of the adverts and the news, and makes the
 * download cache. It holds no state of its own.
 */
#include "sdk/content/server_content.h"

#include "sdk/content/cache/cache_manager_impl.h"
#include "sdk/content/serverad/server_ad.h"
#include "sdk/content/serverarticles/server_articles.h"

namespace com::brightkeel::sdk {

void ServerContent::pause() {
    ServerArticles::onPause();
    ServerAd::unloadAllImages();
}

void ServerContent::resume() {
    ServerArticles::onResume();
    ServerAd::loadAllImages();
}

void ServerContent::release() {
    ServerAd::releaseAll();
    ServerArticles::releaseInstance();
}

void ServerContent::update() { ServerAd::updateAll(); }

void ServerContent::paint(qmt::microedition::lcdui::DGraphics* g, int32_t layer) { ServerAd::paintAll(g, layer); }

bool ServerContent::takesPointer(int32_t x, int32_t y, int32_t layer, bool released) {
    return ServerAd::dispatchPointer(x, y, layer, released);
}

// Asks with kAnyKind in the layer's place and released false, so the question is never put as a
// release.
bool ServerContent::covers(int32_t x, int32_t y) { return ServerAd::dispatchPointer(x, y, ServerAd::kAnyKind, false); }

void ServerContent::languageChanged() { ServerArticles::updateAll(); }

// Each call gives a new manager, whose init still has to run before it is used.
CacheServicePtr ServerContent::makeCache() { return CacheServicePtr(new CacheManagerImpl()); }

}  // namespace com::brightkeel::sdk
