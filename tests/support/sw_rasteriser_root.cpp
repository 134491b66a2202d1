// The test programs that run the graphics library on its software back end are their own
// composition root: they put the span rasteriser behind it before any test starts.
#include "engine/swraster/sw_register.h"

namespace {

const bool kSwRasteriserRegistered = (zu::ZuSwRasterRegister(), true);

}  // namespace
