// GStreamer starts at the first video call, not with the video device: a run that plays no
// video never loads its libraries or its plug-ins. Checked in a process of its own, as
// GStreamer cannot be stopped once it has started; this program does not link GStreamer.
#include <dlfcn.h>
#include <unistd.h>

#include "launcher/core/files/drives.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/media/video/video_device.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"

using namespace k7q;

namespace {

// The library as loaded in this process; null while it is not.
void* GStreamerLoaded() { return dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_NOLOAD); }

bool GStreamerStarted() {
    void* library = GStreamerLoaded();
    if (!library) return false;
    auto initialized = reinterpret_cast<int (*)()>(dlsym(library, "gst_is_initialized"));
    return initialized && initialized() != 0;
}

using VideoLazyStartTest = k7q::testing::GraphicsTest;

TEST_F(VideoLazyStartTest, GStreamerStartsAtTheFirstVideoCallNotWithTheDevice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            k7q::testing::AppThreadScope self;
            Start("[K7Q]\nWinWidth = 200\nWinHeight = 100\n");
            if (SurfaceStart() != 0 || SubsystemsStart(kSubsystemFile) != 0) _exit(2);
            DeviceCore().applicationRunning = true;
            if (SubsystemsStart(kSubsystemVideo) != 0) _exit(3);
            if (GStreamerLoaded()) _exit(4);
            k7qVideoGetInt(K7Q_VIDEO_STATUS);
            _exit(GStreamerStarted() ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
