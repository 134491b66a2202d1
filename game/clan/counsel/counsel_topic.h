// What the ring's counsel is about: one topic for each advice builder. The topics keep the
// numbers of the screens and dialogs that ask for them (both listed in screen_kinds.def), so a
// topic reads as the screen it serves; the screen table maps each screen kind to its topic.
// kCounselNone, like any number without a builder, only prepares the ring: every member then
// answers with a stock phrase.
#pragma once

#include <cstdint>

namespace wymr {

enum CounselTopic : int16_t {
    kCounselNone = 0,
#define SCREEN(name, number)
#define COUNSEL_SCREEN(name, number) kCounsel##name = number,
#include "game/scene/words/screen_kinds.def"
#undef COUNSEL_SCREEN
#undef SCREEN
};

}  // namespace wymr
