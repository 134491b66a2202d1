/*
 * Turns a reply record's fixed-size text field into a string, looking for the terminator within
 * its 256 bytes alone, so that a field without one gives null.
 */
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center_records.h"

#include <cstring>

#include "framework/ostrel/src/common/lang/exception.h"

namespace socialnetworks::gamecenter {

qmt::lang::DStringPtr fieldText(const TextField& field) {
    const void* end = std::memchr(field, 0, kTextField);
    if (!end) return nullptr;
    try {
        return qmt::lang::DString::fromUTF8(field, static_cast<int>(static_cast<const char*>(end) - field));
    } catch (const qmt::lang::DExceptionBase&) {
        return nullptr;
    }
}

}  // namespace socialnetworks::gamecenter
