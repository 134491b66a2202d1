// Uploaders of compressed texel blocks, one per family, and the check that the GL
// implementation takes the family at all.
#pragma once

#include <cstdint>

#include "engine/gx/core/gx_texture.h"

namespace zu {

enum ZuGxCompressionFamily : int32_t { kZuPvrtc, kZuAtitc, kZuEtc, kZuDxt, kZuCompressionFamilyCount };

// Byte offset of the levels in a block: header kind 1 is the short (64-byte) header.
inline uint32_t ZuCompressedDataOffset(const ZuCompressedRecord& block) { return block.version == 1 ? 64u : 72u; }

class CZuGxCompressionHandler {
public:
    virtual ~CZuGxCompressionHandler() = default;
    virtual int32_t Reserved() const { return 0; }
    virtual int32_t FallbackFormat() const = 0;
    virtual bool Flag() const { return false; }
    // Uploads the levels of the block (at most bytes long) to the texture's bound target;
    // false with an error when the header does not fit the data.
    virtual bool Upload(CZuTexture* texture, uint32_t target, const uint8_t* block, uint32_t bytes);
    virtual bool IsSupported(int32_t format) const = 0;
    virtual bool CanCompress(const CZuImage& image, uint32_t flags, uint32_t bits) const = 0;
    virtual const char* GetName() const = 0;
};

void ZuGxCreateCompressionHandlers();
void ZuGxDeleteCompressionHandlers();
CZuGxCompressionHandler* ZuGxFindCompressionHandler(int32_t format);
// The levels of a block that fit it: false (with an error) when the count exceeds the sizes
// the header holds or the sizes run past the block.
bool ZuGxCheckCompressedBlock(const uint8_t* block, uint32_t bytes);
// An ATITC file's image holds its data as the file gave it, without the block header: the
// block its levels make (freed with zu::free), or null when the image holds a block already
// or its data fills no level.
uint8_t* ZuGxAtitcBlock(const CZuImage& image, uint32_t* bytes);

}  // namespace zu
