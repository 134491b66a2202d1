// Cube maps: a text definition naming six face images, stacked into one texture that
// uploads as a GL cube map (or as one tall 2D texture on GL ES 1).
#pragma once

#include <cstdint>

#include "engine/gx/core/gx_texture.h"

namespace zu {

enum : uint32_t { kZuCubeFaces = 6 };

class CZuGxCubeMap : public CZuResource {
public:
    void Serialise() override { CZuResource::Serialise(); }
    const char* GetClassName() const override { return "CZuGxCubeMap"; }
    void ParseOpen(CZuTextParser*) override {}
    // Builds the texture into the current group and deletes this object.
    void ParseClose(CZuTextParser* parser) override;
    bool ParseAttribute(CZuTextParser* parser, const char* attribute) override;

    CZuImage faces[kZuCubeFaces];  // +X, -X, +Y, -Y, +Z, -Z
};

// The six faces stacked into one texture named after the definition file; a face whose
// format or size differs from face 0's stays blank and is reported.
CZuTexture* ZuGxBuildCubeTexture(const CZuImage* faces, const char* path);
// The name a definition file gives its texture: after the last separator, up to the first '.'.
void ZuGxCubeMapName(const char* path, char* out, uint32_t size);
// Face k's block of a compressed cube image (six blocks after its own header); false when
// the blocks leave the data before it.
bool ZuGxCubeFaceBlock(const CZuImage& image, uint32_t k, const uint8_t** block, uint32_t* bytes);

}  // namespace zu
