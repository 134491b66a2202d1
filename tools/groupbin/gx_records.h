// The stored forms of materials and textures at every file version, for the group writer's
// material and texture statements and for tests that need records of older versions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/groupbin/group_writer.h"

namespace groupbin {

struct MaterialRecord {
    bool shortForm = false;  // the default marker: flags and the stage 0 texture only
    uint32_t flags = 5u << 16;
    int16_t zOffsetSw = 0, zOffsetHw = 0;
    uint32_t emissive = 0, ambient = 0xffffffff, diffuse = 0xffffffff, specular = 10u << 24;
    std::string textures[4];  // names; empty: no texture
    bool anim = false;
    uint8_t animBytes[6] = {};  // bytes 0, 2, 3, 5, 6 and 7 of the record
    uint8_t alphaRef = 0;
    std::string technique;
};
// The fields after the name hash.
Bytes MaterialBytes(const MaterialRecord& m, uint32_t version);

struct ImageRecord {
    uint8_t format = 0;
    uint16_t flags = 0;
    uint16_t width = 0, height = 0, pitch = 0;
    Bytes texels;   // pitch x height bytes
    Bytes palette;  // for palettised formats
};
void PutImage(Bytes& out, const ImageRecord& image, uint32_t version);

struct TextureRecord {
    uint32_t flags = 0x304;
    uint8_t swFormat = 0, hwFormat = 0;
    uint16_t uvScale[2] = {4096, 4096};
    ImageRecord image;
    uint32_t sharedHash = 0;  // with flag 0x1000
    bool hasMipmaps = false;
    std::vector<std::optional<ImageRecord>> mipmaps;
    uint32_t table[32] = {};  // with flag 0x400
};
Bytes TextureBytes(const TextureRecord& t, uint32_t version);

// The image in another direct format (rows padded to even bytes); false when either format
// is not a direct one.
bool ConvertImage(const ImageRecord& src, uint8_t format, ImageRecord* out);

// Texel bits of the direct formats that the text form names; 0 for others.
uint32_t FormatTexelBits(uint8_t format);
// A format by name (RGB_565, RGBA_4444, RGBA_5551, BGR_888, ABGR_8888, A_8) or number.
bool FormatNamed(const std::string& text, uint8_t* out);

// The text statements "material NAME key value..." and "texture NAME key value..." (README).
// record, when given, receives what the statement describes.
std::string MaterialStatement(const std::vector<std::string>& tokens, uint32_t version, Resource* out,
                              MaterialRecord* record = nullptr);
std::string TextureStatement(const std::vector<std::string>& tokens, uint32_t version, Resource* out,
                             TextureRecord* record = nullptr);

}  // namespace groupbin
