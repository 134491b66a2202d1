/*
 * Reads the regions outside the try block and the animations and font trailer inside it, so that
 * only an early end in the later part is forgiven.
 */
#include "framework/ostrel/gamelib/src/gamelib/image_set_file.h"

namespace qmt::gamelib {

using lang::throwException;

void readImageSetFile(const lang::DPtr<io::DDataInputStream>& stream, const DImageFontPtr& font, ImageSetFile& out) {
    io::DDataInputStream& in = *stream;
    const int32_t regionCount = in.readShort();
    if (regionCount < 0) throwException(lang::DIOException);
    std::vector<RegionSize> sizes;
    sizes.reserve(size_t(regionCount));
    out.regions.reserve(size_t(regionCount));
    for (int32_t i = 0; i < regionCount; ++i) {
        RegionRecord r;
        r.x = in.readShort();
        r.y = in.readShort();
        r.width = in.readShort();
        r.height = in.readShort();
        out.regions.push_back(r);
        // Kept in the same order as out.regions, so one index names the same region in both.
        sizes.push_back({r.width, r.height});
    }
    try {
        const int32_t animationCount = in.readShort();
        if (animationCount < 0) throwException(lang::DIOException);
        out.animations.assign(size_t(animationCount), nullptr);
        out.animationsRead = true;
        for (AnimationPtr& a : out.animations) {
            // Stored before it is read: when the file ends inside this record, the partly read
            // animation stays in the list and the later entries stay null.
            a = new Animation;
            a->read(in, sizes);
        }
        if (!font.isNull()) font->readExtra(stream);
    } catch (const lang::DExceptionBase& e) {
        if (!e.is(lang::DEOFException)) throw;
    }
}

}  // namespace qmt::gamelib
