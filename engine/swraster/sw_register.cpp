/*
 * Fills one ZuSwOps aggregate by position and passes it on, so the order here must match that
 * struct's members.
 */
#include "engine/swraster/sw_register.h"

#include "engine/swraster/sw_raster.h"

namespace zu {

void ZuSwRasterRegister() {
    ZuGxSwSetOps(ZuSwOps{&ZuSwInstallSpanTable, &ZuSwBuildEnvMapTable, &ZuSwAllocBuffers, &ZuSwFreeBuffers,
                         &ZuSwStart, &ZuSwReduceImageLevels, &ZuSwDrawing, &ZuSwBeginFrame, &ZuSwEndFrame,
                         &ZuSwSetMaterialLevels});
}

}  // namespace zu
