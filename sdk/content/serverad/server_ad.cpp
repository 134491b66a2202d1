#include "sdk/content/serverad/server_ad.h"

#include "framework/ostrel/src/velkaro/system.h"

namespace com::brightkeel::sdk {

namespace {

using AdList = std::vector<lang::DPtr<ServerAd>>;

// Over a copy: an advert may leave the list while it runs.
template <class Visit>
void forEachShown(const AdList* list, Visit visit) {
    if (!list) return;
    const AdList ads = *list;
    for (const lang::DPtr<ServerAd>& ad : ads)
        if (ad->state == ServerAd::kStateShown) visit(*ad);
}

}  // namespace

void ServerAd::updateAll() {
    if (!list_) return;
    const int64_t now = lang::DSystem::currentTimeMillis(true);
    const int64_t elapsed = lastUpdate_ < 0 ? 0 : now - lastUpdate_;
    lastUpdate_ = now;
    forEachShown(list_, [&](ServerAd& ad) { ad.update(elapsed); });
}

void ServerAd::paintAll(qmt::microedition::lcdui::DGraphics* g, int32_t kind) {
    forEachShown(list_, [&](ServerAd& ad) {
        if (kind == kAnyKind || ad.kind == kind) ad.paint(g);
    });
}

bool ServerAd::dispatchPointer(int32_t x, int32_t y, int32_t kind, bool pressed) {
    if (!list_) return false;
    const std::vector<lang::DPtr<ServerAd>> ads = *list_;
    for (auto it = ads.rbegin(); it != ads.rend(); ++it) {
        ServerAd& ad = **it;
        if (ad.state != kStateShown || ad.kind == 2 || ad.kind == 100) continue;
        if (kind != kAnyKind && ad.kind != kind) continue;
        if (ad.consumePointer(x, y, pressed)) return true;
    }
    return false;
}

void ServerAd::unloadAllImages() {
    forEachShown(list_, [](ServerAd& ad) { ad.unloadImages(); });
}

void ServerAd::loadAllImages() {
    forEachShown(list_, [](ServerAd& ad) { ad.loadImages(); });
}

void ServerAd::createList() {
    if (!list_) list_ = new std::vector<lang::DPtr<ServerAd>>;
}

void ServerAd::addToList(const lang::DPtr<ServerAd>& ad) {
    createList();
    list_->push_back(ad);
}

void ServerAd::releaseAll() {
    delete list_;
    list_ = nullptr;
    lastUpdate_ = -1;
}

}  // namespace com::brightkeel::sdk
