// Map files are outside input: the reader must stay inside the bytes, check every count
// against what is left before allocating, and either take the whole table or leave it empty.
// What it takes must answer the queries without reading past a mask:
//   build-fuzz/bin/fuzz_map_file -max_total_time=60
#include <cstdint>
#include <cstdlib>

#include "game/clan/world/zone_model.h"

using namespace wymr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!loadMapBytes(data, size, "fuzz")) {
        if (ZoneCount() != 0) std::abort();
        return 0;
    }
    for (int z = 0; z < ZoneCount(); ++z) {
        const CMapZone& zone = *MapZone(z);
        if (zoneAt(zone.labelX, zone.labelY) >= ZoneCount()) std::abort();
        zoneRuns(z);
        clanLandZones(z);
        compassDirection(z, 0, 0);
    }
    zonesBetween({0}, {static_cast<int16_t>(ZoneCount() - 1)});
    return 0;
}
