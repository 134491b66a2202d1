// The composition root's one call that puts the span rasteriser behind the graphics library's
// software back end.
#pragma once

namespace zu {

// Hands the rasteriser's entry points to the pipeline (ZuGxSwSetOps).
void ZuSwRasterRegister();

}  // namespace zu
