// The software surface's geometry that pointer positions are transformed in.
#include "api/k7q_surface.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/media/input/pointer.h"

namespace k7q {

PointerGeometry PointerGeometryCurrent() {
    return PointerGeometry{k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_WIDTH), k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_HEIGHT),
                           k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_ROTATION), DeviceDisplayRotation()};
}

}  // namespace k7q
