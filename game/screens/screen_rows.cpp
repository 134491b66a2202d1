/*
 * Points the Mythwalk and myth reader rows at one factory template, which builds the controller
 * from the row's first argument and leaves the second unused.
 */
#include "game/screens/screen_rows.h"

#include "engine/ui/element/ui_element.h"
#include "game/screens/reader/myth_controller.h"
#include "game/screens/story/mythwalk_controller.h"
#include "game/shell/root/screen_table.h"

namespace wymr {

namespace {

template <typename Screen>
CUIController* makeScreen(int argument, int) {
    zu::CZuUIElementBucketScope bucket;
    return new Screen(argument);
}

}  // namespace

void RegisterReaderAndStoryScreens() {
    screenRow(kScreenMythwalk) = {&makeScreen<MythwalkController>, false};
    screenRow(kScreenMythReader) = {&makeScreen<MythController>, false};
}

}  // namespace wymr
