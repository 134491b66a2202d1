// Image sets: loading with the file's end rules and index checks, the name table, regions
// drawn from the turned and mirrored atlases, and damaged files.
#include <random>

#include "tests/sdk/gamelib/gamelib_fixture.h"

namespace qmt::test {
namespace {

using gamelib::ImageManagerPtr;
using lang::DEOFException;
using lang::DIndexOutOfBoundsException;
using lang::DIOException;
using lang::DNullPointerException;

// Checks an image manager from compiled file to recorded drawing. A text description is compiled
// into an image set, Install puts its files into the locator's in-memory map, and a load reads
// them back by base name. Several tests edit that map to cut, remove or damage a file, so such an
// edit has to come after Install and before the load it should affect. Drawing goes to a recording
// graphics, whose log is compared as text or whose recorded picture is compared pixel by pixel.
constexpr const char* kTwoAnimations =
    "atlas 40 20\n"
    "region 0 0 21 11 FF0000FF\n"
    "region 25 2 6 4 FF00FF00\n"
    "animation walk\n"
    "frame 2\n"
    "layer 0 x=5 y=7\n"
    "frame 1\n"
    "layer 1\n"
    "animation idle\n"
    "frame 1\n"
    "layer 1 x=1\n";

class ImageSetTest : public GamelibTest {};

TEST_F(ImageSetTest, LoadsRegionsAnimationsAtlasAndNameTable) {
    Install("set", Compiled(kTwoAnimations));
    // Appended after Install, which writes the table. The bad line must neither fail the load nor
    // disturb the two good names, and looking it up gives the same -1 as an unknown name.
    locator_->files["set.txt"] += "broken=twelve\n";
    ImageManagerPtr m = Load("set");
    EXPECT_EQ(Narrow(m->name), "set");
    ASSERT_EQ(m->images.size(), 2u);
    EXPECT_EQ(m->getImage(1)->x, 25);
    EXPECT_EQ(m->getImage(1)->height, 4);
    EXPECT_EQ(m->getImage(1)->owner, m.raw());
    EXPECT_EQ(m->getAnimationCount(), 2);
    EXPECT_EQ(m->getAnimation(0)->getFrameCount(), 2);
    EXPECT_EQ(m->atlasWidth, 40);
    EXPECT_EQ(m->atlasHeight, 20);
    EXPECT_EQ(m->getAnimationIndex(Str("walk")), 0);
    EXPECT_EQ(m->getAnimationIndex(Str("idle")), 1);
    EXPECT_EQ(m->getAnimationIndex(Str("run")), -1);
    EXPECT_EQ(m->getAnimationIndex(Str("broken")), -1) << "a value that does not decode";
    EXPECT_EQ(raisedCode([&] { m->getAnimation(2); }), DIndexOutOfBoundsException);
    EXPECT_EQ(raisedCode([&] { m->getAnimation(-1); }), DIndexOutOfBoundsException);
    EXPECT_EQ(raisedCode([&] { m->getImage(2); }), DIndexOutOfBoundsException);

    // The name table is optional: without set.txt the load still succeeds, and a name that was
    // found before now gives -1.
    locator_->files.erase("set.txt");
    m = Load("set");
    EXPECT_EQ(m->getAnimationIndex(Str("walk")), -1) << "no name table: every lookup answers -1";
}

// A cut inside the regions raises an end-of-file exception, while a cut from the end of the
// regions onward still gives a usable set. How much of the animation list exists then depends on
// where the bytes stop.
TEST_F(ImageSetTest, FileCutAtEachBoundary) {
    const imageset::ImageSet set = Compiled(kTwoAnimations);
    const imageset::Bytes full = imageset::EncodeBin(set);
    Install("set", set);
    // 2 + 2 x 8 bytes of regions, then the count; the first animation record is
    // 2 + (4 + 2 + 21 + 1) x 2 bytes.
    constexpr size_t kRegionsEnd = 18, kCountEnd = 20, kFirstAnimationEnd = 20 + 58;
    // With 18 or 19 bytes the two-byte count is incomplete, so the list counts as never read. With
    // 20 or 50 bytes the count says 2, the first animation is present though incomplete, and the
    // second stays null. At 78 bytes the second is present too, although none of its own bytes are
    // left.
    struct Case {
        size_t length;
        uint32_t code;
        int animations;  // -1: never read
        int readAnimations;
    } cases[] = {
        {0, DEOFException, -1, 0},
        {1, DEOFException, -1, 0},
        {kRegionsEnd - 1, DEOFException, -1, 0},
        {kRegionsEnd, 0, -1, 0},
        {kRegionsEnd + 1, 0, -1, 0},
        {kCountEnd, 0, 2, 1},  // the first animation exists but its frame count is missing
        {kCountEnd + 30, 0, 2, 1},
        {kFirstAnimationEnd, 0, 2, 2},
        {full.size(), 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        locator_->files["set.bin"] = std::string(full.begin(), full.begin() + std::ptrdiff_t(c.length));
        // The manager is made here and loaded directly so that its state can be inspected after a
        // short file. A code of 0 from raisedCode means that nothing was raised.
        ImageManagerPtr m(new gamelib::ImageManager);
        EXPECT_EQ(raisedCode([&] { m->load(Str("set"), nullptr); }), c.code);
        if (c.code) continue;
        EXPECT_EQ(m->atlasWidth, 40) << "the atlas loads after a short file";
        if (c.animations < 0) {
            // A count that was never read is not the same as zero animations: asking for it raises
            // a null pointer exception.
            EXPECT_EQ(raisedCode([&] { m->getAnimationCount(); }), DNullPointerException);
            EXPECT_EQ(raisedCode([&] { m->getAnimation(0); }), DNullPointerException);
            continue;
        }
        EXPECT_EQ(m->getAnimationCount(), c.animations);
        int present = 0;
        // The count is the number the file announced, so entries past the cut are null and need
        // this test before use.
        for (int i = 0; i < m->getAnimationCount(); ++i) present += m->getAnimation(i).isNull() ? 0 : 1;
        EXPECT_EQ(present, c.readAnimations);
    }
}

TEST_F(ImageSetTest, MissingFilesAndBadIndicesFail) {
    Install("set", Compiled(kTwoAnimations));
    EXPECT_EQ(raisedCode([&] { Load("other"); }), DIOException) << "no .bin";
    // The picture's bytes are kept so that the same atlas can return under the .jpg name below.
    const std::string atlas = locator_->files["set.png"];
    locator_->files.erase("set.png");
    EXPECT_EQ(raisedCode([&] { Load("set"); }), DIOException) << "no atlas";
    // The atlas is asked for as a picture: the locator tries set.png, then set.jpg (the
    // decoder goes by the bytes).
    locator_->imageNames.clear();
    locator_->files["set.jpg"] = atlas;
    EXPECT_EQ(raisedCode([&] { Load("set"); }), 0u);
    EXPECT_EQ(locator_->imageNames, std::vector<std::string>{"set"});
    locator_->files.erase("set.jpg");

    imageset::ImageSet bad = Compiled(kTwoAnimations);
    // The set has regions 0 and 1, so 2 is the first index out of range. The load itself rejects
    // it, before anything is drawn.
    bad.animations[1].frames[0].layers[0].region = 2;
    Install("bad", bad);
    EXPECT_EQ(raisedCode([&] { Load("bad"); }), DIndexOutOfBoundsException) << "a layer's region outside the set";
    // 0x8001 is negative as an int16_t, but its low 15 bits are 1, a valid region. The range check
    // therefore has to come after masking the top bit off.
    bad.animations[1].frames[0].layers[0].region = int16_t(0x8001);
    Install("bad", bad);
    EXPECT_EQ(raisedCode([&] { Load("bad"); }), 0u) << "only the low 15 bits select the region";

    ImageManagerPtr m = Load("bad");
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    EXPECT_EQ(raisedCode([&] { m->drawImage(g, 5, 0, 0, 0, 0, 0, 0); }), DIndexOutOfBoundsException);
}

TEST_F(ImageSetTest, AnchoredRegionStartsAtItsCorner) {
    Install("set", Compiled(kTwoAnimations));
    ImageManagerPtr m = Load("set");
    struct Case {
        // The anchors are the MIDP bits. Centring (1 | 2) moves the 21x11 region by its halves
        // rounded down: 100 - 10 = 90 and 100 - 5 = 95. Right and bottom (8 | 32) subtract the
        // full size, giving 79 and 89. Anchor 0 and baseline (64) leave the corner in place.
        int32_t anchor;
        const char* clip;
    } cases[] = {{1 | 2, "clipRect 90,95 21x11"}, {0, "clipRect 100,100 21x11"}, {4 | 16, "clipRect 100,100 21x11"},
                 {8 | 32, "clipRect 79,89 21x11"}, {64, "clipRect 100,100 21x11"}};
    for (const Case& c : cases) {
        lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
        m->drawImage(g, 0, 100, 100, c.anchor, 0, 0, 255);
        ASSERT_EQ(g->log.size(), 3u);
        EXPECT_EQ(g->log[0], c.clip) << c.anchor;
        EXPECT_EQ(g->log[2], "setClip 0,0 640x480") << "the clip comes back";
    }
}

// Screen pixels of a region drawn with each transform, against the MIDP picture of it.
TEST_F(ImageSetTest, TransformsDrawFromTheTurnedAtlases) {
    Install("set", Compiled("atlas 9 7\nregion 2 1 4 3\n"));
    ImageManagerPtr m = Load("set");
    auto* atlas = static_cast<PixelImage*>(m->atlas.raw());
    // Each pixel gets its own number from 1 to 63, so a match identifies one source pixel. The
    // numbering has to precede the first turned draw, because the copies of the atlas are compared
    // with these values.
    for (int32_t i = 0; i < 9 * 7; ++i) atlas->pixels[size_t(i)] = i + 1;
    const int32_t rx = 2, ry = 1, w = 4, h = 3;
    auto source = [&](int32_t u, int32_t v) { return atlas->pixel(rx + u, ry + v); };
    struct Case {
        int32_t transform;
        int32_t spanX, spanY;
        // For the turns by 90 and 270 degrees the spans swap to 3 x 4. Screen offset (0, 0) shows
        // source (0, 2), the region's bottom left, for transform 5, and source (3, 0), its top
        // right, for transform 6.
        std::function<int32_t(int32_t, int32_t)> expected;  // screen offset to source pixel
    } cases[] = {
        {0, w, h, [&](int32_t i, int32_t j) { return source(i, j); }},
        {2, w, h, [&](int32_t i, int32_t j) { return source(w - 1 - i, j); }},
        {3, w, h, [&](int32_t i, int32_t j) { return source(w - 1 - i, h - 1 - j); }},
        {5, h, w, [&](int32_t i, int32_t j) { return source(j, h - 1 - i); }},
        {6, h, w, [&](int32_t i, int32_t j) { return source(w - 1 - j, i); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
        m->drawImage(g, 0, 30, 40, 0, c.transform, 0, 0);
        ASSERT_EQ(g->log.size(), 3u);
        EXPECT_EQ(g->log[0], "clipRect " + RecordingGraphics::Rect(30, 40, c.spanX, c.spanY));
        int32_t px = 0, py = 0;
        ASSERT_EQ(std::sscanf(g->log[1].c_str(), "image %d,%d", &px, &py), 2);
        EXPECT_NE(g->log[1].find("a20 m0"), std::string::npos) << "left | top";
        auto* picture = static_cast<PixelImage*>(g->images[0]);
        for (int32_t j = 0; j < c.spanY; ++j)
            for (int32_t i = 0; i < c.spanX; ++i) {
                // Subtracting the place where the whole picture was drawn turns a screen pixel
                // into a picture pixel. Untransformed, the picture lies at (28, 39), so screen
                // (30, 40) is picture pixel (2, 1), numbered 12.
                const int32_t x = 30 + i - px, y = 40 + j - py;
                ASSERT_TRUE(x >= 0 && y >= 0 && x < picture->width && y < picture->height) << i << "," << j;
                EXPECT_EQ(picture->pixel(x, y), c.expected(i, j)) << i << "," << j;
            }
    }
    EXPECT_EQ(m->rotated90Atlas->getWidth(), 7) << "turned atlases swap the sides";
    // These are MIDP's mirrored turns. The empty log also rules out a clipRect without its
    // matching setClip.
    for (int32_t t : {1, 4, 7}) {
        lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
        m->drawImage(g, 0, 30, 40, 0, t, 0, 0);
        EXPECT_TRUE(g->log.empty()) << t << " draws nothing and leaves the clip alone";
    }
}

TEST_F(ImageSetTest, SetTransformMovesTheRectangleIntoTheTurnedAtlas) {
    Install("set", Compiled("atlas 9 7\nregion 2 1 4 3\n"));
    ImageManagerPtr m = Load("set");
    // For transform 2 the left edge becomes 9 - 2 - 4 = 3. In the 7 x 9 atlas of transform 5, x is
    // 7 - 1 - 3 = 3 and y is the old x, 2. For transform 6, x is the old y, 1, and y is 9 - 2 - 4
    // = 3.
    struct Case {
        int32_t t, x, y, w, h;
    } cases[] = {{0, 2, 1, 4, 3}, {2, 3, 1, 4, 3}, {3, 2, 1, 4, 3}, {5, 3, 2, 3, 4}, {6, 1, 3, 3, 4}};
    for (const Case& c : cases) {
        // A fresh record is used for each case because setTransform rewrites the rectangle in
        // place. The owner has to be set first, since the atlas size is not held in the fields
        // filled here.
        gamelib::GameImage r;
        r.owner = m.raw();
        r.x = 2, r.y = 1, r.width = 4, r.height = 3;
        r.setTransform(c.t);
        EXPECT_EQ(r.transform, c.t);
        EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}), (std::vector<int32_t>{c.x, c.y, c.w, c.h}))
            << c.t;
    }
}

TEST_F(ImageSetTest, CreateImageCopiesTheRegion) {
    Install("set", Compiled(kTwoAnimations));
    ImageManagerPtr m = Load("set");
    DImagePtr image = m->createImage(1);
    EXPECT_EQ(image->getWidth(), 6);
    EXPECT_EQ(image->getHeight(), 4);
    auto* g = static_cast<RecordingGraphics*>(image->getGraphics().raw());
    ASSERT_EQ(g->log.size(), 3u);
    EXPECT_EQ(g->log[0], "clipRect 0,0 6x4");
    // Drawing the whole atlas at minus the region's corner (25, 2) brings that corner to (0, 0) of
    // the new image.
    EXPECT_EQ(g->log[1], "image -25,-2 a20 m0");
}

// Damaged files end in a framework exception or a usable set, never anything else.
TEST_F(ImageSetTest, DamagedFilesFailCleanly) {
    imageset::ImageSet set = Compiled(kTwoAnimations);
    // The rectangle and the trailer put further parts of the format within reach of the damage.
    set.animations[0].frames[0].rects = {{1, 2, 3, 4, 5}};
    set.trailer = imageset::FontTrailer{"x", 1};
    Install("set", set);
    const std::string full = locator_->files["set.bin"];
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(75);
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    for (int round = 0; round < 400; ++round) {
        // The + 1 lets the length run from 0 to the full size, so both an empty and an uncut file
        // can occur. Up to three bytes are then overwritten, and the empty check keeps the modulo
        // from dividing by zero.
        std::string bytes = full.substr(0, random() % (full.size() + 1));
        for (int flips = int(random() % 4); flips > 0 && !bytes.empty(); --flips)
            bytes[random() % bytes.size()] = char(random());
        locator_->files["set.bin"] = bytes;
        ImageManagerPtr m(new gamelib::ImageManager);
        try {
            m->load(Str("set"), nullptr);
            if (!m->animationsRead) continue;
            for (int i = 0; i < m->getAnimationCount(); ++i) {
                if (m->getAnimation(i).isNull()) continue;
                m->drawAnimationByIndex(g, i, 10, 10, round, 0xFF, 0, 0);
            }
        } catch (const lang::DExceptionBase& e) {
            // An exception of an unrelated type is not caught here and fails the test.
            EXPECT_TRUE(e.isFramework());
        }
    }
}

}  // namespace
}  // namespace qmt::test
