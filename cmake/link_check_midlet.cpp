// The application MIDlet the framework's bridge asks its program for, in a layer check below
// the SDK's own MIDlet: the program is linked, never run.
#include "framework/ostrel/src/velkaro/external/game_engine.h"

qmt::microedition::midlet::DDrawableMIDletPtr createApplicationMidlet(const qmt::lang::DStringPtr&, int8_t,
                                                                      int32_t, int32_t, int32_t, bool) {
    return qmt::microedition::midlet::DDrawableMIDletPtr();
}
