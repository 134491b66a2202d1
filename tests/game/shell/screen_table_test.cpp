#include <gtest/gtest.h>

#include "game/shell/root/screen_table.h"

using namespace wymr;

namespace {

// The main screens 1-6, Sacred Time and the dialogs 12-29 but 17 ask the ring for counsel, each
// on the topic of its own number; the map, lore, saga and controls, and every other kind
// (markers, story and ending screens among them), ask for none.
TEST(ScreenTable, EachScreenAsksTheCounselOfItsOwnNumber) {
    for (int kind = -1; kind <= kScreenDefensiveBattle; ++kind) {
        const bool asks = (kind >= kScreenFood && kind <= kScreenMagic) ||
                          (kind >= kScreenSacredTime && kind <= kScreenFortify && kind != 17);
        EXPECT_EQ(counselTopic(kind), asks ? CounselTopic(kind) : kCounselNone) << "kind " << kind;
    }
    EXPECT_EQ(counselTopic(kScreenWeaponthane), kCounselWeaponthane);
    EXPECT_EQ(counselTopic(kScreenMap), kCounselNone);
}

}  // namespace
