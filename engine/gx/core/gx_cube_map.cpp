// Cube map definitions: six faces read from image files, stacked into one texture.
#include "engine/gx/core/gx_cube_map.h"

#include <cstdio>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/util/text_parser.h"

namespace zu {

namespace {

// Attributes named in kFaceNames each load an image into the face slot of the same index, and that
// index also fixes the stacking order. When the definition closes, ParseClose hands the slots to
// ZuGxBuildCubeTexture, which picks compressed or direct stacking by face 0 alone. Face 0 sets the
// format and size; a face that differs is reported and left blank rather than failing the map.
// ZuGxCubeFaceBlock later finds a single face again inside a compressed stack by walking the size
// fields that StackCompressed wrote.
constexpr const char* kFaceNames[kZuCubeFaces] = {"positiveX", "negativeX", "positiveY",
                                                  "negativeY", "positiveZ", "negativeZ"};
constexpr uint32_t kOuterHeader = sizeof(ZuCompressedRecord);

// Little-endian whatever the host order or alignment; the top byte is widened first so its shift
// can't reach an int's sign bit.
uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A compressed face's block as far as the image holds it, its own size field made true.
uint32_t BlockBytes(const CZuImage& face) {
    // The size field occupies bytes 4 to 7, so fewer than 8 bytes can't be read and count as no
    // block.
    if (!face.texels || face.GetDataSize() < 8) return 0;
    uint32_t claimed = ReadU32(static_cast<const uint8_t*>(face.texels) + 4);
    return claimed < face.GetDataSize() ? claimed : face.GetDataSize();
}

// Compares block size, bytes 0 to 1 and bytes 8 to 23; the size field is skipped because
// BlockBytes has already compared it in clamped form.
bool SameCompressed(const CZuImage& face, const CZuImage& first) {
    if (!ZuImageIsCompressed(face) || BlockBytes(face) != BlockBytes(first) || BlockBytes(first) < 24) return false;
    return std::memcmp(face.texels, first.texels, 2) == 0 && std::memcmp(static_cast<const uint8_t*>(face.texels) + 8,
                                                                    static_cast<const uint8_t*>(first.texels) + 8, 16) == 0;
}

bool SameDirect(const CZuImage& face, const CZuImage& first) {
    return face.format == first.format && face.width == first.width && face.height == first.height;
}

void ReportFace(const char* path, uint32_t k) {
    k7qDebugErrorPrintf("Cube map %s: face %s differs from face 0 in format or size and stays blank",
                        path ? path : "?", kFaceNames[k]);
}

// The outer header, then face 0's block once per face; a differing face keeps face 0's
// header with its levels zeroed.
bool StackCompressed(const CZuImage* faces, const char* path, CZuImage* out) {
    uint32_t block = BlockBytes(faces[0]);
    // ZuGxCubeFaceBlock refuses blocks under 64 bytes, so a smaller one is not stacked.
    if (block < 64) return false;
    uint32_t total = kOuterHeader + kZuCubeFaces * block;
    auto* data = static_cast<uint8_t*>(zu::malloc(total));
    if (!data) return false;
    // A differing face gets only its header copied below, so its blank levels come from this fill.
    std::memset(data, 0, total);
    std::memcpy(data, faces[0].texels, 24);
    WriteU32(data + 4, total);
    WriteU32(data + 12, 0);  // the levels are in the faces' blocks
    const auto* head = static_cast<const uint8_t*>(faces[0].texels);
    uint32_t dataOffset = (head[2] | head[3] << 8) == 1 ? 64u : 72u;
    // A 68-byte block with a 72-byte data offset copies 68, which keeps the header copy inside
    // both the source and the face's slot.
    if (dataOffset > block) dataOffset = block;
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) {
        uint8_t* at = data + kOuterHeader + k * block;
        bool same = SameCompressed(faces[k], faces[0]);
        if (!same && faces[k].texels) ReportFace(path, k);
        std::memcpy(at, same ? faces[k].texels : faces[0].texels, same ? block : dataOffset);
        // The copied field may claim more than the image held; the walk in ZuGxCubeFaceBlock steps
        // by this value, so it must equal the spacing used here.
        WriteU32(at + 4, block);
    }
    auto* record = reinterpret_cast<ZuCompressedRecord*>(data);
    out->AttachCompressed(record);
    // The header bytes came from face 0 and describe one face, so the stacked height is set on the
    // image.
    out->height = uint16_t(faces[0].height * kZuCubeFaces);
    return true;
}

bool StackDirect(const CZuImage* faces, const char* path, CZuImage* out) {
    const CZuImage& first = faces[0];
    if (!first.texels || !out->SetSize(first.format, first.width, uint32_t(first.height) * kZuCubeFaces)) return false;
    out->SetBuffers(nullptr, 0, nullptr);
    if (!out->texels) return false;
    std::memset(out->texels, 0, out->GetDataSize());
    if (out->palette && first.palette) out->CopyPalette(first.palette);
    // Bytes of texels in a row, rounded up: 5 texels of 4 bits are 20 bits, so 3 bytes. Rows are
    // copied singly because the two pitches may differ.
    uint32_t row = (out->GetTexelBits() * out->width + 7) / 8;
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) {
        const CZuImage& face = faces[k];
        if (!face.texels) continue;  // a face that did not load stays empty
        if (!SameDirect(face, first)) {
            ReportFace(path, k);
            continue;
        }
        for (uint32_t y = 0; y < face.height; ++y)
            std::memcpy(static_cast<uint8_t*>(out->texels) + (size_t(k) * first.height + y) * out->pitch,
                        static_cast<const uint8_t*>(face.texels) + size_t(y) * face.pitch, row);
    }
    return true;
}

}  // namespace

// Keeps the part after the last slash or backslash, up to its first dot: "env/sky.day.cube" gives
// "sky". A null path gives an empty name, and size must be at least 1 for the terminator.
void ZuGxCubeMapName(const char* path, char* out, uint32_t size) {
    const char* name = path ? path : "";
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    uint32_t n = 0;
    while (name[n] && name[n] != '.' && n + 1 < size && n < 127) ++n;
    std::memcpy(out, name, n);
    out[n] = 0;
}

// Returns a named, flagged texture even when stacking fails, just without the stacked image; the
// caller owns it.
CZuTexture* ZuGxBuildCubeTexture(const CZuImage* faces, const char* path) {
    auto* t = new CZuTexture();
    char name[128];
    ZuGxCubeMapName(path, name, sizeof name);
    t->SetName(name);
    t->flags |= kTexCubeMap;
    CZuImage stacked;
    bool ok = ZuImageIsCompressed(faces[0]) ? StackCompressed(faces, path, &stacked)
                                            : StackDirect(faces, path, &stacked);
    if (ok) t->image.TakeData(stacked);
    return t;
}

// Block and bytes are written only on success. An index past the last block ends in false when the
// data runs out.
bool ZuGxCubeFaceBlock(const CZuImage& image, uint32_t k, const uint8_t** block, uint32_t* bytes) {
    const auto* data = static_cast<const uint8_t*>(image.texels);
    uint32_t total = data ? image.GetDataSize() : 0;
    uint32_t at = kOuterHeader;
    for (uint32_t i = 0;; ++i) {
        // Testing at against total first keeps the unsigned subtraction from wrapping.
        if (at > total || total - at < 8) return false;
        uint32_t size = ReadU32(data + at + 4);
        // The minimum size also guarantees that the walk advances.
        if (size < 64 || size > total - at) return false;
        if (i == k) {
            *block = data + at;
            *bytes = size;
            return true;
        }
        at += size;
    }
}

bool CZuGxCubeMap::ParseAttribute(CZuTextParser* parser, const char* attribute) {
    int32_t k = -1;
    for (uint32_t i = 0; i < kZuCubeFaces; ++i)
        if (std::strcmp(attribute, kFaceNames[i]) == 0) k = int32_t(i);
    if (k < 0) return CZuResource::ParseAttribute(parser, attribute);
    char value[256];
    parser->ReadString(value, sizeof value);
    char path[kSerialisePathSize + 256];
    std::snprintf(path, sizeof path, "%s", value);
    // Opened only to learn whether the name works as written; otherwise "px.png" in "env/sky.cube"
    // becomes "env/px.png".
    int32_t file = api::k7qFileOpen(value, "rb");
    if (file > 0) {
        api::k7qFileClose(file);
    } else if (parser->path) {
        // A relative face lives beside the definition.
        const char* slash = std::strrchr(parser->path, '/');
        int dir = slash ? int(slash - parser->path) : 0;
        std::snprintf(path, sizeof path, "%.*s/%s", dir, parser->path, value);
    }
    faces[k].LoadFromFile(path);
    // The attribute counts as handled even if the image did not load; stacking copes with an empty
    // face.
    return true;
}

// The definition deletes itself here, so the caller must not touch it afterwards; what remains is
// the texture, registered under the plain texture type.
void CZuGxCubeMap::ParseClose(CZuTextParser* parser) {
    const char* path = parser ? parser->path : nullptr;
    CZuTexture* t = ZuGxBuildCubeTexture(faces, path);
    CZuResManager* manager = ZuResManager();
    if (manager && manager->current) {
        manager->AddRes("CZuTexture", t);
    } else {
        k7qDebugErrorPrintf("Cube map %s: no resource group is current", path ? path : "?");
        // With no group to take the texture, nothing else would free it.
        delete t;
    }
    delete this;
}

}  // namespace zu
