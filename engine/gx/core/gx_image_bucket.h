// The graphics library's image bucket: a buffer of its own for the image buffers marked for it
// (texture data freed after upload, upload work images, the font pages of the software
// rasteriser), so that they do not break up the heap that the loaded groups live in.
#pragma once

#include <cstdint>

namespace zu {

// [GX] ImageBucketSize bytes (0: none); called by the library's start.
void ZuGxCreateImageBucket();
// Called by the library's stop. A bucket that still holds buffers stays, so that their frees
// find it; the next start takes it over.
void ZuGxDestroyImageBucket();

}  // namespace zu
