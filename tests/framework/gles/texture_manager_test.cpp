// The texture cache on the fake GL: one texture per stream name, "tex" names for the
// others, entries leaving with their textures, heap 0 around every texture allocation,
// and pause and resume; render targets made, cleared and refused.
#include <vector>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render_target_gl.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"
#include "tests/framework/framework_fixture.h"
#include "tests/framework/gles/gles_fixture.h"
#include "tests/framework/gles/small_pvr.h"

namespace qmt::test {
namespace {

using microedition::lcdui::DRenderTargetGL;
using microedition::lcdui::DRenderTargetGLPtr;
using microedition::lcdui::DTextureGL;
using microedition::lcdui::DTextureGLPtr;
namespace DTextureManager = microedition::lcdui::DTextureManager;

// The heap selections made, with what they pass; the GL layer's own visits to its heap 6
// (selected and given back) are left out.
std::vector<std::pair<int32_t, int32_t>>& HeapCalls() {
    // The list is one for all tests, so SetUp empties it. Being static, it can be reached from the
    // captureless lambda that fills it.
    static std::vector<std::pair<int32_t, int32_t>> calls;
    return calls;
}
// Counts the visits to heap 6 that are still open; while it is above zero, the next other
// selection is taken as the way back.
int g_inLayerHeap = 0;
// The heap that the replaced getter reports. It starts at 3, so a restored caller's heap can be
// told from heap 0.
int32_t g_heap = 3;

// Puts its own getter and setter for the memory properties into the function table, so that a test
// can follow which heap is selected around each load.
class TextureCache : public GlesTest {
protected:
    void SetUp() override {
        GlesTest::SetUp();
        HeapCalls().clear();
        g_heap = 3;
        g_inLayerHeap = 0;
        // Saved after the base SetUp and put back before the base TearDown, so the base finds the
        // table as it left it.
        savedGet_ = zu::g_api[zu::kApi_k7qMemoryGetInt].function;
        savedSet_ = zu::g_api[zu::kApi_k7qMemorySetInt].function;
        zu::g_api[zu::kApi_k7qMemoryGetInt].function =
            reinterpret_cast<void (*)()>(+[](int32_t p) { return p == 0 ? g_heap : 0; });
        zu::g_api[zu::kApi_k7qMemorySetInt].function = reinterpret_cast<void (*)()>(+[](int32_t p, int32_t v) {
            // For example, the selections 0, 6, 0, 3 record only 0 and 3: the 6 raises the
            // counter, and the 0 after it lowers the counter again without being recorded.
            if (p == 0 && v == 6)
                ++g_inLayerHeap;
            else if (g_inLayerHeap > 0)
                --g_inLayerHeap;
            else
                HeapCalls().push_back({p, v});
            // The heap is updated for unrecorded selections too, otherwise a caller that reads it
            // in order to restore it later would get the wrong one.
            if (p == 0) g_heap = v;
            return 0;
        });
    }
    void TearDown() override {
        zu::g_api[zu::kApi_k7qMemoryGetInt].function = savedGet_;
        zu::g_api[zu::kApi_k7qMemorySetInt].function = savedSet_;
        GlesTest::TearDown();
    }
    void (*savedGet_)() = nullptr;
    void (*savedSet_)() = nullptr;
};

TEST_F(TextureCache, OneTexturePerNameAndEntriesLeaveWithTheirTextures) {
    {
        DTextureGLPtr a = DTextureManager::getTexture(SmallPvrStream(u"ui/a.pvr"), nullptr);
        // A second stream with the same name yields the first texture object, and its bytes are
        // not uploaded.
        DTextureGLPtr b = DTextureManager::getTexture(SmallPvrStream(u"ui/a.pvr"), nullptr);
        EXPECT_EQ(a.raw(), b.raw());
        EXPECT_EQ(Gl().images.size(), 1u) << "loaded once";
        // A null name and an empty one both count as unnamed, so neither is shared, yet both
        // textures still get a cache entry.
        DTextureGLPtr c = DTextureManager::getTexture(SmallPvrStream(nullptr), nullptr);
        DTextureGLPtr d = DTextureManager::getTexture(SmallPvrStream(u""), nullptr);
        EXPECT_NE(c.raw(), d.raw());
        EXPECT_EQ(Gl().images.size(), 3u) << "unnamed streams load each time";
        EXPECT_EQ(DTextureManager::cachedCount(), 3);
        char expected[40];
        // The made-up name is "tex" and the object's address in hexadecimal, which no two living
        // textures can share.
        std::snprintf(expected, sizeof expected, "tex%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(c.raw())));
        EXPECT_TRUE(c->getName()->equals(lang::DString::fromUTF8(expected))) << expected;
        // Four calls give four pairs: the call that found its texture in the cache switched heaps
        // as well.
        EXPECT_EQ(HeapCalls(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 3}, {0, 0}, {0, 3}, {0, 0}, {0, 3},
                                                                          {0, 0}, {0, 3}}))
            << "heap 0 around every call, the caller's heap again after";
        // The entry leaves with the test's last reference, so the cache itself does not keep
        // textures alive.
        c = nullptr;
        EXPECT_EQ(DTextureManager::cachedCount(), 2);
    }
    EXPECT_FALSE(DTextureManager::cacheExists()) << "the last entry takes the cache with it";
    // A lookup after the cache has gone must create it anew.
    DTextureGLPtr again = DTextureManager::getTexture(SmallPvrStream(u"ui/a.pvr"), nullptr);
    EXPECT_EQ(DTextureManager::cachedCount(), 1);
}

TEST_F(TextureCache, FailedLoadRestoresTheHeapAndCachesNothing) {
    lang::DbyteArrayPtr junk(new lang::DbyteArray(60));
    lang::DPtr<io::DByteArrayInputStream> s(new io::DByteArrayInputStream(junk));
    s->setName(u"junk.bin");
    // The bytes are not a PVR file, so the load raises halfway; the caller's heap must come back
    // on this path as well.
    EXPECT_EQ(raisedCode([&] { DTextureManager::getTexture(s, nullptr); }), lang::DIllegalArgumentException);
    EXPECT_EQ(g_heap, 3);
    EXPECT_FALSE(DTextureManager::cacheExists());
}

// Stands in for the application's resources when textures are reloaded: it answers any name with
// the small PVR, except "gone.pvr", which raises.
class Locator final : public lang::DObject, public io::DResourceLocator {
public:
    Locator() : io::DResourceLocator(this) {}
    io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name) override {
        // Counted before the check, so failed openings are included.
        ++opened;
        if (name->equals(u"gone.pvr")) lang::throwException(lang::DIOException);
        io::DInputStreamPtr s = SmallPvrStream(nullptr);
        // The stream carries the name asked for, as the first one did.
        static_cast<io::DByteArrayInputStream*>(s.raw())->setName(name);
        return s;
    }
    int opened = 0;
};

TEST_F(TextureCache, PauseDropsEveryGlTextureAndResumeReloadsNamedOnes) {
    DTextureGLPtr named = DTextureManager::getTexture(SmallPvrStream(u"ui/b.pvr"), nullptr);
    uint8_t pixels[16] = {};
    DTextureGLPtr made = DTextureManager::createTexture(3, 2, 2, pixels);
    EXPECT_TRUE(made->getName()->startsWith(u"tex"));
    // The GL names go, but the texture objects and their entries stay, so a reload can fill the
    // same objects and pointers held elsewhere remain good.
    DTextureManager::releaseAll();
    EXPECT_EQ(named->glName, 0u);
    EXPECT_EQ(made->glName, 0u);
    lang::DPtr<Locator> owner(new Locator());
    io::DResourceLocatorPtr locator(owner.raw());
    // Emptied so that the list shows the reload alone: one switch to heap 0 and back for the whole
    // run.
    HeapCalls().clear();
    DTextureManager::reloadAll(locator);
    EXPECT_EQ(owner->opened, 1);
    EXPECT_NE(named->glName, 0u);
    EXPECT_EQ(made->glName, 0u) << "textures made from pixels are not reloaded";
    EXPECT_EQ(HeapCalls(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 3}}));

    // The first load reads the stream handed in and never asks the locator, so this name fails
    // only on reload. No release comes before it, so a reload also opens textures that are still
    // loaded.
    DTextureGLPtr gone = DTextureManager::getTexture(SmallPvrStream(u"gone.pvr"), nullptr);
    EXPECT_EQ(raisedCode([&] { DTextureManager::reloadAll(locator); }), lang::DIOException);
    EXPECT_EQ(g_heap, 3);
}

TEST_F(TextureCache, TextureMemoryFollowsUploadsReleasesReloadsAndDeaths) {
    // The total is shared by all textures, so the test compares against where it started.
    const int32_t before = DTextureGL::textureMemory();
    DTextureGLPtr named = DTextureManager::getTexture(SmallPvrStream(u"ui/c.pvr"), nullptr);
    uint8_t pixels[3 * 2 * 4] = {};
    DTextureGLPtr made = DTextureManager::createTexture(3, 3, 2, pixels);
    ASSERT_GT(named->dataSize, 0);
    EXPECT_EQ(made->dataSize, 4 * 2 * 4);  // padded to powers of two
    EXPECT_EQ(DTextureGL::textureMemory(), before + named->dataSize + made->dataSize);
    DTextureManager::releaseAll();
    // A release takes both sizes off the total although both objects are still alive.
    EXPECT_EQ(DTextureGL::textureMemory(), before);
    lang::DPtr<Locator> owner(new Locator());
    io::DResourceLocatorPtr locator(owner.raw());
    DTextureManager::reloadAll(locator);
    EXPECT_EQ(DTextureGL::textureMemory(), before + named->dataSize);
    // A texture made from pixels returns only when its owner uploads it again, and its size is
    // counted from then on.
    made->upload(3, 3, 2, pixels);
    EXPECT_EQ(DTextureGL::textureMemory(), before + named->dataSize + made->dataSize);
    // Each texture must take its size off once as it dies, which brings the total back to the
    // start.
    named = nullptr;
    made = nullptr;
    EXPECT_EQ(DTextureGL::textureMemory(), before);
}

TEST_F(TextureCache, TheApplicationsPauseReleasesOnceAndAFailedResumeTriesAgain) {
    DTextureGLPtr named = DTextureManager::getTexture(SmallPvrStream(u"ui/b.pvr"), nullptr);
    lang::DPtr<Locator> owner(new Locator());
    // Without a pause before it, a resume does nothing and does not open a single stream.
    microedition::lcdui::resumeManagedTextures(io::DResourceLocatorPtr(owner.raw()));
    EXPECT_EQ(owner->opened, 0) << "nothing to reload before a pause";
    microedition::lcdui::suspendManagedTextures();
    EXPECT_EQ(named->glName, 0u);
    named->glName = 77;  // a second release would clear it
    microedition::lcdui::suspendManagedTextures();
    EXPECT_EQ(named->glName, 77u);
    // 77 was only a marker that the fake never handed out, so it is cleared before anything could
    // treat it as a real name.
    named->glName = 0;
    DTextureGLPtr gone = DTextureManager::getTexture(SmallPvrStream(u"gone.pvr"), nullptr);
    // A failed resume leaves the state suspended. The second attempt must therefore raise again;
    // if the flag had been cleared, it would return quietly.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_EQ(raisedCode([&] { microedition::lcdui::resumeManagedTextures(io::DResourceLocatorPtr(owner.raw())); }),
                  lang::DIOException);
        EXPECT_TRUE(microedition::lcdui::managedTexturesSuspended()) << attempt;
    }
    // Dropping the texture removes its cache entry, so the next resume has nothing left that
    // fails.
    gone = nullptr;
    // The failed attempts also opened streams, so the last resume is counted from here: exactly
    // one, for the named texture.
    const int opened = owner->opened;
    microedition::lcdui::resumeManagedTextures(io::DResourceLocatorPtr(owner.raw()));
    EXPECT_FALSE(microedition::lcdui::managedTexturesSuspended());
    EXPECT_EQ(owner->opened, opened + 1);
    EXPECT_NE(named->glName, 0u);
}

TEST_F(TextureCache, RenderTargetsArePowerOfTwoClearedAndRefusedWhenIncomplete) {
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint before = 0;
    // A framebuffer of the test's own is bound, so that the check below can tell a restored
    // binding from plain 0.
    zu::ZuGLGenFramebuffers(1, &before);
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, before);
    Rec().ResetCounts();
    {
        DRenderTargetGLPtr t = DRenderTargetGL::create(300, 200, true);
        ASSERT_TRUE(t);
        // 300 x 200 is rounded up to 512 x 256, while the logical size stays as asked for.
        EXPECT_EQ(t->bufferWidth, 512);
        EXPECT_EQ(t->bufferHeight, 256);
        EXPECT_EQ(t->logicalWidth, 300);
        EXPECT_TRUE(t->usable);
        EXPECT_FALSE(t->screen);
        EXPECT_NE(t->depthRenderbuffer, 0u);
        const DTextureGL& c = *t->colourTexture;
        EXPECT_EQ(c.contentWidth, 300);
        EXPECT_EQ(c.textureHeight, 256);
        // GL draws with the bottom row first, unlike textures loaded from pixels, so the flag must
        // be off for a drawn one.
        EXPECT_FALSE(c.topRowFirst);
        // The size counts the padded buffer: 512 * 256 * 4 = 524288 bytes.
        EXPECT_EQ(c.dataSize, 512 * 256 * 4);
        ASSERT_EQ(Gl().images.size(), 1u);
        // Null pixels reserve storage with undefined contents, which is why the clear that follows
        // is needed.
        EXPECT_EQ(Gl().images[0].pixels, nullptr);
        EXPECT_EQ(Rec().Count("glClear"), 1);
        EXPECT_EQ(Rec().Count("glRenderbufferStorage"), 1);
        GLint bound = -1;
        zu::ZuGLGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, GLint(before)) << "the framebuffer bound before is bound again";
        EXPECT_EQ(DTextureGL::liveTextureNames(), 1);
        EXPECT_TRUE(t->bind());
    }
    EXPECT_EQ(DTextureGL::liveTextureNames(), 0) << "the colour texture's name goes back to the allocator";

    Gl().framebufferStatus = GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
    // An incomplete framebuffer gives an empty pointer and does not raise, so callers have to test
    // the result.
    EXPECT_FALSE(DRenderTargetGL::create(64, 64, false));
    EXPECT_EQ(DTextureGL::liveTextureNames(), 0);
    // One deletion comes from the target that died with the block, the other from the refused one.
    EXPECT_EQ(Rec().Count("glDeleteFramebuffers"), 2);

    DRenderTargetGLPtr screen = DRenderTargetGL::createScreenTarget(640, 480, 0);
    EXPECT_TRUE(screen->screen);
    // The screen's size is taken as it is and not rounded up to a power of two.
    EXPECT_EQ(screen->bufferWidth, 640);
    EXPECT_TRUE(screen->bind());
    screen->release();
    // Once released, a target can no longer be bound, and bind says so by returning false.
    EXPECT_FALSE(screen->bind());
}

}  // namespace
}  // namespace qmt::test
