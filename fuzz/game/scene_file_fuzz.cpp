// Scene files are outside input: the index check must refuse what does not fit, reading every
// scene must stay inside the bytes, and whatever loads must disassemble and assemble back to
// the same scenes (the table and one scene an input).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <vector>

#include "game/scene/file/scene_file_format.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

namespace {

// One scene of the image with the table, as an image of their own: the round trip's share of
// one input. The scene is picked by the input's bytes, so that a run meets every scene while
// an input costs one scene's text instead of the whole file's.
sceneasm::SceneImage Share(const sceneasm::SceneImage& image, const uint8_t* data, size_t size) {
    sceneasm::SceneImage share;
    std::copy(std::begin(image.header), std::end(image.header), std::begin(share.header));
    share.sceneCount = image.sceneCount;
    share.table = image.table;
    if (image.scenes.empty()) return share;
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    auto picked = image.scenes.lower_bound(int(hash % uint32_t(image.sceneCount + 1)));
    if (picked == image.scenes.end()) picked = image.scenes.begin();
    share.scenes.insert(*picked);
    return share;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSceneFileMemory bytes(data, size);
    SceneFileIndex index;
    std::string error;
    if (!ReadSceneFileIndex(bytes, index, error)) return 0;
    // The game's own reads, into its buffer, of the numbers outside the index and of the scenes
    // it cuts; the reader below reads every scene, sized to it.
    static std::vector<uint16_t> code(kSceneCodeWords);
    for (int n = 0; n <= index.sceneCount + 1; ++n)
        if (n == 0 || n > index.sceneCount || SceneWordCount(bytes, index, n) >= kSceneCodeWords)
            ReadSceneWords(bytes, index, n, code.data());
    sceneasm::SceneImage image, again;
    if (!sceneasm::ReadSceneFile(data, size, image, error)) std::abort();
    const sceneasm::SceneImage share = Share(image, data, size);
    if (!sceneasm::Assemble(sceneasm::Disassemble(share), again, error)) std::abort();
    if (again.scenes != share.scenes || again.table != share.table || again.sceneCount != share.sceneCount)
        std::abort();
    return 0;
}
