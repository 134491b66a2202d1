// The game library's drawing cost on the processor, over a graphics context that only
// counts: 2000 image-font glyphs against drawRegion of the same 2000 regions, and 500
// animation layers placed by translation against the same layers turned by 45 degrees
// (clipped as polygons; the renderer is absent, so nothing is submitted).
#include <string>

#include "bench/malloc_heap.h"
#include "bench/ratio_reporter.h"
#include "tests/sdk/gamelib/gamelib_support.h"

namespace {

using namespace qmt;

// Encodes two small image sets in memory, loads them back through the library's own loaders, and
// times drawing them. Install puts a set's encoded parts into the locator, and MakeWorld then
// loads the font and the layers by the same names. The benchmarks only read the shared g_world, so
// it has to be built after the heap is bound and before they run. main tears it down while that
// heap still exists.
constexpr int kGlyphs = 2000, kLayers = 500;

struct World {
    lang::DPtr<test::MapLocator> locator;
    gamelib::ImageFontPtr font;
    gamelib::ImageManagerPtr layers;
    lang::DPtr<test::RecordingGraphics> g;
    lang::DStringPtr text;
    std::vector<int32_t> textRegions;
};
// A plain pointer, so that main decides when the world dies; a global object would be destroyed
// after main's api is gone.
World* g_world = nullptr;

// Stores one set as three entries that share a base name: the binary, the name table and the atlas
// as PNG. It has to run before a load of that name.
void Install(test::MapLocator& locator, const std::string& name, const imageset::ImageSet& set) {
    const imageset::Bytes bin = imageset::EncodeBin(set);
    locator.files[name + ".bin"] = std::string(bin.begin(), bin.end());
    locator.files[name + ".txt"] = imageset::NameTable(set);
    const imageset::Bytes png = imageset::EncodePng(imageset::AtlasPixels(set), set.atlasWidth, set.atlasHeight);
    locator.files[name + ".png"] = std::string(png.begin(), png.end());
}

void MakeWorld() {
    g_world = new World;
    World& w = *g_world;
    w.locator = new test::MapLocator;
    qmt::gamelib::imageResourceLocator() = io::DResourceLocatorPtr(w.locator.raw());
    microedition::lcdui::DImage::setFactory(microedition::lcdui::DImageFactoryPtr(new test::PixelFactory));

    imageset::ImageSet font;
    // Each letter has a cell 10 pixels wide but a region of 9, which leaves one column between
    // neighbours: C, index 2, covers x 20 to 28.
    font.atlasWidth = 26 * 10;
    font.atlasHeight = 12;
    for (int i = 0; i < 26; ++i) {
        font.regions.push_back({int16_t(i * 10), 0, 9, 12, 0xFFFFFFFFu});
        imageset::Animation a;
        // Letter, animation and region share one index, which lets textRegions below stand for the
        // text.
        a.name = std::string(1, char('A' + i));
        a.frames.push_back({1, {imageset::Layer{.region = int16_t(i)}}, {}, {}});
        font.animations.push_back(a);
    }
    Install(*w.locator, "font", font);
    w.font = new gamelib::ImageFont;
    w.font->load(lang::DStringPtr(new lang::DString("font")));
    std::string text;
    for (int i = 0; i < kGlyphs; ++i) {
        // 7 and 26 have no common factor, so the text visits all 26 letters before repeating: A,
        // H, O, V, C and so on. The same index goes into textRegions for RegionsDirect.
        text += char('A' + i * 7 % 26);
        w.textRegions.push_back(i * 7 % 26);
    }
    w.text = new lang::DString(text.c_str());

    imageset::ImageSet set;
    set.atlasWidth = set.atlasHeight = 64;
    set.regions.push_back({0, 0, 32, 32, 0xFF808080u});
    // Animation 0 holds the unturned layers and animation 1 the same layers at 45 degrees; the two
    // layer benchmarks choose between them by that index.
    for (int turned = 0; turned < 2; ++turned) {
        imageset::Animation a;
        imageset::Frame f;
        // With 500 layers x never wraps, while y starts again at 400: layer 450 lies at 450, 50.
        for (int i = 0; i < kLayers; ++i)
            f.layers.push_back(imageset::Layer{.x = int16_t(i % 600), .y = int16_t(i % 400), .rotation = int16_t(turned * 45)});
        a.frames.push_back(f);
        set.animations.push_back(a);
    }
    Install(*w.locator, "layers", set);
    w.layers = new gamelib::ImageManager;
    w.layers->load(lang::DStringPtr(new lang::DString("layers")), nullptr);
    w.g = new test::RecordingGraphics;
    w.g->quiet = true;
}

void FontGlyphs(benchmark::State& state) {
    World& w = *g_world;
    for (auto _ : state) w.font->drawString(w.g, w.text, 0, 0, 0);
}
BENCHMARK(FontGlyphs);

void RegionsDirect(benchmark::State& state) {
    World& w = *g_world;
    const auto& images = w.font->imageManager->images;
    for (auto _ : state) {
        int32_t x = 0;
        for (int32_t r : w.textRegions) {
            const gamelib::GameImage& region = *images[size_t(r)];
            w.g->drawRegion(w.font->imageManager->atlas, region.x, region.y, region.width, region.height, 0, x, 0, 0);
            // Advances by the region's own width, not by the atlas cell of 10.
            x += region.width;
        }
    }
}
BENCHMARK(RegionsDirect);

void LayersTranslated(benchmark::State& state) {
    World& w = *g_world;
    for (auto _ : state) w.layers->drawAnimationByIndex(w.g, 0, 10, 10, 0, 0, 0, 0);
}
BENCHMARK(LayersTranslated);

void LayersTurned(benchmark::State& state) {
    World& w = *g_world;
    for (auto _ : state) w.layers->drawAnimationByIndex(w.g, 1, 10, 10, 0, 0, 0, 0);
}
BENCHMARK(LayersTurned);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zu::test::FakeApi api;
    bench::BindMallocHeap(api);
    MakeWorld();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("FontGlyphs", "RegionsDirect");
    reporter.PrintTimeRatio("LayersTurned", "LayersTranslated");
    delete g_world;
    // The library's global also refers to the locator, so it is cleared here, and the image
    // factory after it, before api goes out of scope.
    qmt::gamelib::imageResourceLocator() = nullptr;
    microedition::lcdui::DImage::clearFactory();
    benchmark::Shutdown();
    return 0;
}
