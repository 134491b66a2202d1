#include "game/shell/frame/render_to_texture.h"

#include <algorithm>

#include "api/k7q_pointer.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"

namespace wymr {

namespace {

std::vector<CRenderToTextureInterface*>& RenderReceivers() {
    static auto* list = new std::vector<CRenderToTextureInterface*>();
    return *list;
}

template <typename T>
void EraseEvery(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Calls f for each item of a snapshot of the list that is still listed when its turn comes:
// a receiver that dies during the walk is not called.
template <typename T, typename F>
void ForEachLive(const std::vector<T*>& list, F f) {
    for (T* item : std::vector<T*>(list))
        if (std::find(list.begin(), list.end(), item) != list.end()) f(item);
}

// Touch records: {id, pressed, x, y} and {id, x, y}; the registry is the user data.
int OnRegistryTouch(void* data, void* user) {
    auto* r = static_cast<const int32_t*>(data);
    if (r && user == &CTouchRegistry::instance()) CTouchRegistry::instance().touchEvent(r[0], r[1] != 0, r[2], r[3]);
    return 0;
}

int OnRegistryTouchMotion(void* data, void* user) {
    auto* r = static_cast<const int32_t*>(data);
    if (r && user == &CTouchRegistry::instance()) CTouchRegistry::instance().touchMotion(r[0], r[1], r[2]);
    return 0;
}

}  // namespace

CRenderToTextureInterface::CRenderToTextureInterface() { RenderReceivers().push_back(this); }

CRenderToTextureInterface::~CRenderToTextureInterface() { EraseEvery(RenderReceivers(), this); }

bool CRenderToTextureInterface::isReceiver(const CRenderToTextureInterface* receiver) {
    const auto& list = RenderReceivers();
    return std::find(list.begin(), list.end(), receiver) != list.end();
}

void CRenderToTextureInterface::pauseAll() {
    ForEachLive(RenderReceivers(), [](CRenderToTextureInterface* r) { r->onDevicePause(); });
}

void CRenderToTextureInterface::resumeAll() {
    ForEachLive(RenderReceivers(), [](CRenderToTextureInterface* r) {
        zu::printf("OnResume Begin %s\n", r->resumeTraceName());
        r->renderToTexture();
        zu::printf("OnResume END %s\n", r->resumeTraceName());
    });
    zu::printf("Finish DeviceResume\n");
}

CRenderToTexture& CRenderToTexture::instance() {
    static auto* queue = new CRenderToTexture();
    return *queue;
}

CRenderToTexture::~CRenderToTexture() {
    for (Request& r : requests_) delete r.holder;
}

void CRenderToTexture::add(PtrHolder* holder, CRenderToTextureInterface* receiver) {
    requests_.push_back({holder, receiver});
}

void CRenderToTexture::cancel(PtrHolder* holder) {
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
    zu::printf("CRenderToTexture::Render\n");
    Request first = requests_.front();
    requests_.pop_front();
    if (first.holder && CRenderToTextureInterface::isReceiver(first.receiver)) first.holder->call();
    delete first.holder;
    zu::printf("CRenderToTexture::Render END \n");
}

CTouchRegistry& CTouchRegistry::instance() {
    static auto* registry = new CTouchRegistry();
    return *registry;
}

CTouchRegistry::CTouchRegistry() {
    zu::api::k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH, reinterpret_cast<const void*>(&OnRegistryTouch), this);
    zu::api::k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH_MOTION,
                                reinterpret_cast<const void*>(&OnRegistryTouchMotion), this);
}

void CTouchRegistry::remove(CTouchEventInterface* receiver) { EraseEvery(receivers_, receiver); }

void CTouchRegistry::touchEvent(int32_t touchId, bool pressed, int32_t x, int32_t y) {
    ForEachLive(receivers_, [&](CTouchEventInterface* r) { r->queueTouch(touchId, pressed, x, y, false); });
}

void CTouchRegistry::touchMotion(int32_t touchId, int32_t x, int32_t y) {
    ForEachLive(receivers_, [&](CTouchEventInterface* r) { r->queueTouch(touchId, false, x, y, true); });
}

CTouchEventInterface::CTouchEventInterface() { CTouchRegistry::instance().add(this); }

CTouchEventInterface::~CTouchEventInterface() { CTouchRegistry::instance().remove(this); }

}  // namespace wymr
