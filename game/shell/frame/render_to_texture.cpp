/*
 * Holds three lists that live apart from the widgets on them: receivers that draw into textures,
 * their queued drawing requests, and elements that want touches. Receivers and touch elements
 * enter their list in the base constructor and leave it in the base destructor. Render checks a
 * request's receiver against the first list before calling the holder, and the platform callbacks
 * pass touches through the registry to the listed elements. The destructors test the global
 * pointers directly, because the accessors would build a fresh list during shutdown.
 */
#include "game/shell/frame/render_to_texture.h"

#include <algorithm>
#include <utility>

#include "api/k7q_pointer.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

// Each made on first use and released at the end of the game: the receiver list and the
// registry after their last receiver, which must not make them again as it dies.
std::vector<CRenderToTextureInterface*>* g_receivers = nullptr;
CRenderToTexture* g_renderQueue = nullptr;
CTouchRegistry* g_touchRegistry = nullptr;

std::vector<CRenderToTextureInterface*>& RenderReceivers() {
    if (!g_receivers) g_receivers = new std::vector<CRenderToTextureInterface*>();
    return *g_receivers;
}

template <typename T>
void EraseEvery(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Calls f for each item of a snapshot of the list that is still listed when its turn comes:
// a receiver that dies during the walk is not called.
template <typename T, typename F>
void ForEachLive(const std::vector<T*>& list, F f) {
    // Walking a copy lets f add or remove items without upsetting the loop, while the search looks
    // at the real list: with A, B, C listed and A deleting B, only C follows. Items added during
    // the walk wait for the next one.
    for (T* item : std::vector<T*>(list))
        if (std::find(list.begin(), list.end(), item) != list.end()) f(item);
}

// Touch records: {id, pressed, x, y} and {id, x, y}; the registry is the user data. A touch
// for a released registry makes no new one.
int OnRegistryTouch(void* data, void* user) {
    auto* r = static_cast<const int32_t*>(data);
    // The user pointer is compared with the current registry before use, so a callback carrying an
    // earlier registry's address does nothing.
    if (r && g_touchRegistry && user == g_touchRegistry) g_touchRegistry->touchEvent(r[0], r[1] != 0, r[2], r[3]);
    return 0;
}

int OnRegistryTouchMotion(void* data, void* user) {
    auto* r = static_cast<const int32_t*>(data);
    if (r && g_touchRegistry && user == g_touchRegistry) g_touchRegistry->touchMotion(r[0], r[1], r[2]);
    return 0;
}

}  // namespace

CRenderToTextureInterface::CRenderToTextureInterface() { RenderReceivers().push_back(this); }

CRenderToTextureInterface::~CRenderToTextureInterface() {
    if (g_receivers) EraseEvery(*g_receivers, this);
}

bool CRenderToTextureInterface::isReceiver(const CRenderToTextureInterface* receiver) {
    // Only addresses are compared and nothing is read through the pointer, so it may point to a
    // receiver already destroyed.
    return g_receivers && std::find(g_receivers->begin(), g_receivers->end(), receiver) != g_receivers->end();
}

void CRenderToTextureInterface::pauseAll() {
    if (g_receivers) ForEachLive(*g_receivers, [](CRenderToTextureInterface* r) { r->onDevicePause(); });
}

void CRenderToTextureInterface::releaseReceiverList() { delete std::exchange(g_receivers, nullptr); }

void CRenderToTextureInterface::resumeAll() {
    if (g_receivers) ForEachLive(*g_receivers, [](CRenderToTextureInterface* r) {
        zu::trace("OnResume Begin %s\n", r->resumeTraceName());
        // The receiver is asked for its trace name again after drawing, so renderToTexture must
        // not delete it.
        r->renderToTexture();
        zu::trace("OnResume END %s\n", r->resumeTraceName());
    });
    zu::trace("Finish DeviceResume\n");
}

CRenderToTexture& CRenderToTexture::instance() {
    if (!g_renderQueue) g_renderQueue = new CRenderToTexture();
    return *g_renderQueue;
}

void CRenderToTexture::release() { delete std::exchange(g_renderQueue, nullptr); }

CRenderToTexture::~CRenderToTexture() {
    for (Request& r : requests_) delete r.holder;
}

void CRenderToTexture::add(PtrHolder* holder, CRenderToTextureInterface* receiver) {
    requests_.push_back({holder, receiver});
}

void CRenderToTexture::cancel(PtrHolder* holder) {
    // Unlike cancelTarget this deletes nothing, so a holder taken off here has to be deleted by
    // whoever cancels it.
    requests_.remove_if([holder](const Request& r) { return r.holder == holder; });
}

void CRenderToTexture::cancelTarget(const void* object) {
    if (!object) return;
    requests_.remove_if([object](const Request& r) {
        if (!r.holder || r.holder->target() != object) return false;
        delete r.holder;
        return true;
    });
}

void CRenderToTexture::Render() {
    if (requests_.empty()) return;
    zu::trace("CRenderToTexture::Render\n");
    Request first = requests_.front();
    // Taken off the list before the call, so the drawing may queue or cancel requests. The local
    // copy still owns the holder, which is deleted even when the receiver is gone and the call is
    // left out.
    requests_.pop_front();
    if (first.holder && CRenderToTextureInterface::isReceiver(first.receiver)) first.holder->call();
    delete first.holder;
    zu::trace("CRenderToTexture::Render END \n");
}

CTouchRegistry& CTouchRegistry::instance() {
    if (!g_touchRegistry) g_touchRegistry = new CTouchRegistry();
    return *g_touchRegistry;
}

CTouchRegistry* CTouchRegistry::existing() { return g_touchRegistry; }

void CTouchRegistry::release() { delete std::exchange(g_touchRegistry, nullptr); }

CTouchRegistry::CTouchRegistry() {
    zu::api::k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH, reinterpret_cast<const void*>(&OnRegistryTouch), this);
    zu::api::k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH_MOTION,
                                reinterpret_cast<const void*>(&OnRegistryTouchMotion), this);
}

CTouchRegistry::~CTouchRegistry() {
    zu::api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_TOUCH, reinterpret_cast<const void*>(&OnRegistryTouch));
    zu::api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_TOUCH_MOTION,
                                  reinterpret_cast<const void*>(&OnRegistryTouchMotion));
}

void CTouchRegistry::remove(CTouchEventInterface* receiver) { EraseEvery(receivers_, receiver); }

void CTouchRegistry::touchEvent(int32_t touchId, bool pressed, int32_t x, int32_t y) {
    ForEachLive(receivers_, [&](CTouchEventInterface* r) { r->queueTouch(touchId, pressed, x, y, false); });
}

void CTouchRegistry::touchMotion(int32_t touchId, int32_t x, int32_t y) {
    // A move is sent with pressed false, as a release is, so receivers have to look at isMotion
    // first.
    ForEachLive(receivers_, [&](CTouchEventInterface* r) { r->queueTouch(touchId, false, x, y, true); });
}

CTouchEventInterface::CTouchEventInterface() { CTouchRegistry::instance().add(this); }

CTouchEventInterface::~CTouchEventInterface() {
    if (g_touchRegistry) g_touchRegistry->remove(this);
}

}  // namespace wymr
