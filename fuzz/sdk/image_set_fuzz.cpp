// The image-set description reader over an outside file: regions, animation records and a
// font trailer. A damaged file may end in a framework exception, never in anything else;
// what it kept must answer the rectangle queries safely.
#include <cstdint>
#include <cstdlib>

#include "fuzz/framework/fuzz_heap.h"
#include "framework/ostrel/gamelib/src/gamelib/image_set_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size > 1 << 16) return 0;
    lang::DbyteArrayPtr bytes(
        new lang::DbyteArray(static_cast<int>(size), reinterpret_cast<const signed char*>(data)));
    gamelib::ImageSetFile file;
    try {
        gamelib::readImageSetFile(lang::DPtr<io::DDataInputStream>(new io::DDataInputStream(
                                      io::DInputStreamPtr(new io::DByteArrayInputStream(bytes)))),
                                  nullptr, file);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) std::abort();
        return 0;
    }
    for (const gamelib::AnimationPtr& a : file.animations) {
        if (a.isNull()) continue;
        try {
            a->getRect(0);
            a->getFrameRect(1, 0);
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) std::abort();
        }
    }
    return 0;
}
