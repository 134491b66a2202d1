// The game's MIDlet for the bridge. The SDK MIDlet that starts the SDK is not built yet:
// until it is, there is no MIDlet, and gameEngineInit answers DNullPointerException's code.
#include "framework/ostrel/src/velkaro/external/game_engine.h"

qmt::microedition::midlet::DDrawableMIDletPtr createApplicationMidlet(const qmt::lang::DStringPtr&, int8_t, int32_t,
                                                                      int32_t, int32_t, bool) {
    return nullptr;
}
