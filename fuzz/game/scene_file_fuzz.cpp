// Scene files are outside input: the index check must refuse what does not fit, reading every
// scene must stay inside the bytes, and whatever loads must disassemble and assemble back to
// the same scenes (the table and one scene an input).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/scene/file/scene_file_format.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

namespace {

// The round trip's share of an input: at most this many words of one scene and of the table's
// code. Any run of words must come back the same, and an input costs a bounded share however
// long the scene it picks.
constexpr size_t kShareWords = 1024;
// Scenes may overlap in a file, each costing its words again when read: past this many words
// in all, an input's scenes are not all read (the index check has measured each against the
// file already).
constexpr size_t kReadWords = size_t(1) << 17;

// The words a scene of the file has, read the tool's way (sized to it); none when it has none
// or they run past the file's end.
std::vector<uint16_t> SceneWords(CSceneFileBytes& bytes, const SceneFileIndex& index, int n) {
    const int count = SceneWordCount(bytes, index, n);
    std::vector<uint16_t> words;
    if (count <= 0 || 2u * uint32_t(count) > bytes.Size() - index.sceneOffsets[size_t(n - 1)] - 2u) return words;
    words.resize(size_t(count));
    if (ReadSceneWords(bytes, index, n, words.data(), count) != count) words.clear();
    return words;
}

// One scene of the file with the table, as an image of their own. The scene is picked by the
// input's bytes, so that a run meets every scene while an input costs one scene's text instead
// of the whole file's.
sceneasm::SceneImage Share(CSceneFileBytes& bytes, const SceneFileIndex& index, const uint8_t* data, size_t size) {
    sceneasm::SceneImage share;
    std::copy(std::begin(index.header), std::end(index.header), std::begin(share.header));
    share.sceneCount = index.sceneCount;
    share.table = index.table;
    const size_t rows = size_t(std::max<int>(index.sceneCount, 0));
    if (share.table.size() > rows + kShareWords) share.table.resize(rows + kShareWords);
    if (index.sceneCount <= 0) return share;
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    // The picked scene, else the next one that has words, from the first again past the last.
    const int first = int(hash % uint32_t(index.sceneCount)) + 1;
    for (int k = 0; k < index.sceneCount; ++k) {
        const int n = (first - 1 + k) % index.sceneCount + 1;
        std::vector<uint16_t> words = SceneWords(bytes, index, n);
        if (words.empty()) continue;
        if (words.size() > kShareWords) words.resize(kShareWords);
        share.scenes.emplace(n, std::move(words));
        break;
    }
    return share;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    // A changed byte almost never keeps the file's check: the check is made to fit the input
    // again, so that the runs reach the readers behind it (the check's own refusal is a test's).
    std::vector<uint8_t> fitted(input, input + size);
    if (size >= size_t(kSceneFileCheckBytes) &&
        std::equal(kSceneFileCheckMark, kSceneFileCheckMark + 4, fitted.end() - kSceneFileCheckBytes)) {
        const uint32_t crc = SceneFileChecksum(fitted.data(), size - kSceneFileCheckBytes);
        for (int i = 0; i < 4; ++i) fitted[size - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
    }
    const uint8_t* data = fitted.data();
    CSceneFileMemory bytes(data, size);
    SceneFileIndex index;
    std::string error;
    if (!ReadSceneFileIndex(bytes, index, error)) return 0;
    size_t words = 0;
    for (int n = 1; n <= index.sceneCount; ++n) words += size_t(std::max(SceneWordCount(bytes, index, n), 0));
    const bool readAll = words <= kReadWords;
    // The game's own reads, into its buffer, of the numbers outside the index and of the scenes
    // it cuts; the tool's reader reads every scene, sized to it.
    static std::vector<uint16_t> code(kSceneCodeWords);
    for (int n = 0; n <= index.sceneCount + 1; ++n)
        if (n == 0 || n > index.sceneCount || (readAll && SceneWordCount(bytes, index, n) >= kSceneCodeWords))
            ReadSceneWords(bytes, index, n, code.data());
    const sceneasm::SceneImage share = Share(bytes, index, data, size);
    if (readAll) {
        sceneasm::SceneImage image;
        if (!sceneasm::ReadSceneFile(data, size, image, error)) std::abort();
        // The tool's reader has the share's scene, and the same words.
        for (const auto& [n, shared] : share.scenes) {
            const auto found = image.scenes.find(n);
            if (found == image.scenes.end() || found->second.size() < shared.size() ||
                !std::equal(shared.begin(), shared.end(), found->second.begin()))
                std::abort();
        }
    }
    sceneasm::SceneImage again;
    if (!sceneasm::Assemble(sceneasm::Disassemble(share), again, error)) std::abort();
    if (again.scenes != share.scenes || again.table != share.table || again.sceneCount != share.sceneCount)
        std::abort();
    return 0;
}
