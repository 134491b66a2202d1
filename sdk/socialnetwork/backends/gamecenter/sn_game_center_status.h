// How the Game Center back-end turns the extension's statuses into its own.
#pragma once

#include <cstdint>

namespace socialnetworks::gamecenter {

// A request's status; 2 for any the back-end does not know.
constexpr int32_t mapRequestStatus(int32_t status) {
    switch (status) {
        case 0: return 0;
        case 6: case 14: return 5;
        case 1000: return 8;
        case 1001: case 1011: return 9;
        case 1002: return 7;
        case 1009: case 1010: return 10;
        case 1016: return 6;
        default: return 2;
    }
}

// A login's status: a login has no "not logged in" answer, so those and unknown ones fail it.
constexpr int32_t mapLoginStatus(int32_t status) {
    const int32_t mapped = mapRequestStatus(status);
    return mapped == 2 || mapped == 9 ? 4 : mapped;
}

}  // namespace socialnetworks::gamecenter
