// The element classes of the screens, for the shell's class registration.
#include <cstring>

#include "game/screens/map/zooming_scroll.h"
#include "game/screens/screens.h"

namespace wymr {

namespace {
const ElementClass kScreenClasses[] = {
    {"ZoomingScroll", &ZoomingScroll::Create, sizeof(ZoomingScroll)},
};
}  // namespace

const ElementClass* screenElementClass(const char* name) {
    for (const ElementClass& c : kScreenClasses)
        if (name && std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

}  // namespace wymr
