// The rasteriser stand-in draws nothing: it lists the records it was handed, in drawing order.
#pragma once

#include <vector>

#include "engine/gx/soft/sw_contract.h"

namespace zu {

struct ZuSwDrawn {
    int32_t handler;
    uint32_t kind;
    const ZuSwWord* record;
};
const std::vector<ZuSwDrawn>& ZuSwStandInDrawn();
void ZuSwStandInForget();

}  // namespace zu
