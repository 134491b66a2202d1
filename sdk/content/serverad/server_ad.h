// Server adverts as the SDK's frame and input hooks see them: one process-wide list, in the
// order the adverts were shown, that the advert module fills. No list exists until then, and
// every operation below does nothing (or answers false) without one.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::microedition::lcdui {
class DGraphics;
}

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class ServerAd : public lang::DObject {
public:
    // Kinds: 0 under the SDK screens, 1 over them; 2 and 100 never take the pointer.
    static constexpr int32_t kAnyKind = -1;
    static constexpr int32_t kStateShown = 1;

    ServerAd(int32_t kind, int32_t state) : kind(kind), state(state) {}
    QMT_CLASS_NAME(ServerAd)

    virtual void update(int64_t elapsedMs) = 0;
    virtual void paint(qmt::microedition::lcdui::DGraphics* g) = 0;
    // True when the advert takes the position.
    virtual bool consumePointer(int32_t x, int32_t y, bool pressed) = 0;
    // Drop and load again the advert's pictures around a pause of the application.
    virtual void unloadImages() {}
    virtual void loadImages() {}

    // Advances every shown advert by the time since the previous call.
    static void updateAll();
    // The shown adverts of that kind (kAnyKind: all) in list order.
    static void paintAll(qmt::microedition::lcdui::DGraphics* g, int32_t kind);
    // Offered from the last shown to the first; true at the first that takes it.
    static bool dispatchPointer(int32_t x, int32_t y, int32_t kind, bool pressed);

    // unloadImages, or loadImages, of every shown advert (application paused, resumed).
    static void unloadAllImages();
    static void loadAllImages();

    static void createList();
    static void addToList(const lang::DPtr<ServerAd>& ad);
    // Releases every advert and the list.
    static void releaseAll();
    static bool hasList() { return list_ != nullptr; }
    // The game's advert commands (kinds 0 and 1). Without the advert module no advert is ever
    // loaded, and an advert that is not loaded neither shows nor hides.
    static void show(int32_t) {}
    static void hide(int32_t) {}

    int32_t kind;
    int32_t state;

private:
    static inline std::vector<lang::DPtr<ServerAd>>* list_ = nullptr;
    static inline int64_t lastUpdate_ = -1;
};

}  // namespace com::brightkeel::sdk
