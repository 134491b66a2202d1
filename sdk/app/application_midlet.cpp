// The game's MIDlet for the bridge: the SDK's.
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "sdk/app/bk_midlet.h"

// Makes the SDK's BKMidlet and hands it to the bridge as a DDrawableMIDlet; createMidlet also
// stores it in instance_, which keeps it alive past the temporary pointer here.
qmt::microedition::midlet::DDrawableMIDletPtr createApplicationMidlet(const qmt::lang::DStringPtr& text, int8_t p1,
                                                                      int32_t p2, int32_t p3, int32_t p4,
                                                                      bool noRender) {
    return qmt::microedition::midlet::DDrawableMIDletPtr(
        com::brightkeel::sdk::BKMidlet::createMidlet(text, p1, p2, p3, p4, noRender).raw());
}
