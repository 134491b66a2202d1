// Scene files are outside input: the index check must refuse what does not fit, reading every
// scene must stay inside the bytes, and whatever loads must disassemble and assemble back to
// the same scenes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/scene/file/scene_file_format.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSceneFileMemory bytes(data, size);
    SceneFileIndex index;
    std::string error;
    if (!ReadSceneFileIndex(bytes, index, error)) return 0;
    std::vector<uint16_t> code(kSceneCodeWords);
    for (int n = 0; n <= index.sceneCount + 1; ++n) ReadSceneWords(bytes, index, n, code.data());
    sceneasm::SceneImage image, again;
    if (!sceneasm::ReadSceneFile(data, size, image, error)) std::abort();
    if (!sceneasm::Assemble(sceneasm::Disassemble(image), again, error)) std::abort();
    if (again.scenes != image.scenes || again.table != image.table || again.sceneCount != image.sceneCount)
        std::abort();
    return 0;
}
