// The description file "N.bin" of an image set, read apart from any picture. Big-endian:
// regionCount (int16), regionCount records of x, y, width, height (int16 each),
// animationCount (int16), the animation records, and for image fonts the font's trailer.
// The file ends where its reader stops: a file that ends inside the regions fails with
// DEOFException, one that ends later keeps what was read.
#pragma once

#include <vector>

#include "framework/ostrel/gamelib/src/gamelib/animation.h"

namespace qmt::gamelib {

struct RegionRecord {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct ImageSetFile {
    std::vector<RegionRecord> regions;
    // Entries stay null past a short file.
    std::vector<AnimationPtr> animations;
    // False when the file ended before the animation count.
    bool animationsRead = false;
};

// A negative count is a damaged file: DIOException.
void readImageSetFile(const lang::DPtr<io::DDataInputStream>& in, const DImageFontPtr& font, ImageSetFile& out);

}  // namespace qmt::gamelib
