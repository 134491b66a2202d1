// The surface geometry that pointer positions are transformed in.
#include "launcher/media/input/pointer.h"

namespace k7q {

PointerGeometry PointerGeometryCurrent() { return PointerGeometry{0, 0, 0, 0}; }

}  // namespace k7q
