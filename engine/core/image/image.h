// The engine's picture in memory: a format out of one table of 61, a size, a row pitch and
// texel and palette buffers, each owned or borrowed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu {

enum ZuImageFormat : int32_t {
    FORMAT_UNDEFINED, RGB_332, BGR_233, RGB_565, BGR_565, RGBA_4444, ABGR_4444, RGBA_5551,
    ABGR_1555, RGB_888, BGR_888, RGBA_6666, ABGR_6666, RGBA_8888, ABGR_8888, RGBA_AAA2,
    ABGR_2AAA, PALETTE4_RGB_888, PALETTE4_RGBA_8888, PALETTE4_RGB_565, PALETTE4_RGBA_4444,
    PALETTE4_RGBA_5551, PALETTE4_ABGR_1555, PALETTE8_RGB_888, PALETTE8_RGBA_8888,
    PALETTE8_RGB_565, PALETTE8_RGBA_4444, PALETTE8_RGBA_5551, PALETTE8_ABGR_1555,
    PALETTE7_ABGR_1555, PALETTE6_ABGR_1555, PALETTE5_ABGR_1555, PVRTC_2, PVRTC_4, ATITC,
    COMPRESSED, PALETTE4_ABGR_4444, PALETTE8_ABGR_4444, A_8, ETC, ARGB_8888,
    PALETTE4_ARGB_8888, PALETTE8_ARGB_8888, DXT3, PALETTE4_BGR555, PALETTE8_BGR555,
    A5_PALETTE3_BGR_555, A3_PALETTE5_BGR_555, PALETTE4_BGR_565, PALETTE4_ABGR_8888,
    PALETTE8_BGR_565, PALETTE8_ABGR_8888, DXT1, DXT5, ETC2, ETC2_A1, EAC_R11, EAC_RG11, ASTC,
    DEPTH_16, DEPTH_32,
    ZU_IMAGE_FORMAT_COUNT
};

// One row of the format table: flags word and channel widths.
struct ZuFormatRow {
    uint16_t flags;
    uint8_t red, green, blue, alpha;
};
enum : uint16_t {
    kFormatPaletteMask = 0x1f,
    kFormatAlpha = 0x20,
    kFormatReversed = 0x40,
    kFormatRotated = 0x400,
    kFormatByteIndex = 0x800,
};
const ZuFormatRow& ZuImageFormatRow(int32_t format);
bool ZuImageFormatIsCompressed(int32_t format);
// The two palette formats whose texel byte holds alpha bits above the index.
inline bool ZuImageFormatIsAlphaIndex(int32_t format) {
    return format == A5_PALETTE3_BGR_555 || format == A3_PALETTE5_BGR_555;
}
uint32_t GetFormatColourBits(int32_t format);
uint32_t GetFormatPaletteSize(int32_t format);
uint32_t GetFormatTexelBits(int32_t format);
uint32_t GetFormatPaletteBytes(int32_t format);
// Row bytes of a width; may exceed the 16-bit pitch field, which callers check.
uint32_t ZuImageComputePitch(int32_t format, uint32_t width);

// Largest texel buffer the loaders and the serialised form accept.
constexpr uint32_t kZuImageMaxBytes = 64u << 20;

enum : uint16_t {
    kImageOwnsTexels = 0x1,
    kImageOwnsPalette = 0x2,
    kImageNoTexelData = 0x4,
    kImageCubeMap = 0x8,
    kImageUseImageBucket = 0x800,
    kImageHasAlpha = 0x1000,
    kImageTransparentGathered = 0x4000,
    kImageNoColourKey = 0x8000,
};

// The texels of format COMPRESSED: this header, then the levels, largest first.
struct ZuCompressedRecord {
    uint16_t format;
    uint16_t version;
    uint32_t totalBytes;
    uint32_t glFormat;
    uint32_t levels;
    uint32_t width;
    uint32_t height;
    uint32_t levelBytes[12];
};
static_assert(sizeof(ZuCompressedRecord) == 72);

struct ZuColour {
    uint8_t r, g, b, a;
};

class CZuMemBucket;
// The graphics library's image bucket (null when it has none). Owned buffers of an image with
// kImageUseImageBucket come from it while its largest free block fits; the rest from the heap.
void ZuImageSetMemBucket(CZuMemBucket* bucket);
CZuMemBucket* ZuImageGetMemBucket();
void* ZuImageAllocBuffer(uint16_t imageFlags, size_t bytes);
// Frees into the image bucket when it holds the buffer, else into the heap.
void ZuImageFreeBuffer(void* buffer);

class CZuImage {
public:
    CZuImage() = default;
    CZuImage(const CZuImage& other) { CopyFrom(other); }
    CZuImage& operator=(const CZuImage&) = delete;
    ~CZuImage() { FreeBuffers(); }

    void FreeBuffers();
    void SetFormat(int32_t format);
    void SetWidth(uint32_t w);
    void SetHeight(uint32_t h);
    void SetPitch(uint32_t p) { pitch = uint16_t(p); }
    // Format, width and height at once; false (nothing set) when the pitch or the texel
    // bytes would not fit, so loaders refuse such sizes.
    bool SetSize(int32_t format, uint32_t w, uint32_t h);
    void SetBuffers(void* texels, uint32_t size, void* palette);
    void AttachTexels(void* texels, void* palette);
    void ShareData(const CZuImage& other);
    void TakeData(CZuImage& other);
    void CopyFrom(const CZuImage& other);
    void MakeOwned(uint32_t which);
    void CopyTexels(const void* source);
    void CopyPalette(const void* source);
    void AttachCompressed(ZuCompressedRecord* record);
    void LoadFromFile(const char* path);
    void LoadFromHandle(int32_t handle, void* texels, uint32_t size, void* palette, int32_t flag);
    // Decodes a whole image file held in memory (what LoadFromHandle reads).
    bool LoadFromMemory(const uint8_t* data, size_t size, void* texels, uint32_t texelSize, void* palette);
    void Serialise();
    void SerialiseShort(uint16_t* a, uint16_t* b, uint16_t* c);

    uint32_t GetDataSize() const;
    uint32_t GetTexelBits() const { return GetFormatTexelBits(format); }
    uint32_t GetPaletteSize() const { return GetFormatPaletteSize(format); }
    uint32_t GetPaletteBytes() const { return GetFormatPaletteBytes(format); }
    uint32_t GetColourBytes() const { return GetFormatColourBits(format) / 8; }
    bool IsPalettised() const { return GetPaletteSize() != 0; }

    bool CanMipmap() const;
    uint32_t GetMipLevelCount() const;
    void GetMipSize(uint32_t level, uint32_t* w, uint32_t* h) const;
    uint32_t GetMipBytes(uint32_t level) const;

    bool UsesColourKey() const;
    bool HasAlphaBelow(uint32_t threshold) const;
    bool HasColourKey() const;
    int32_t ReplaceColour(ZuColour from, ZuColour to);
    int32_t MakeTransparent(uint32_t threshold, uint8_t red, uint8_t green, uint8_t blue);
    int32_t GatherTransparentIndex(uint32_t threshold, uint8_t red, uint8_t green, uint8_t blue);
    int32_t FillTransparentColours(uint32_t threshold, int32_t radius);
    void* GetPow2Size(uint32_t* outW, uint32_t* outH, uint32_t minW, uint32_t minH, uint32_t maxW,
                      uint32_t maxH) const;
    void* GetPow2SquareSize(uint32_t* outW, uint32_t* outH) const;
    static int32_t FindPaletteColour(uint32_t value, const void* palette, const CZuImage& image, int32_t count);

    // Colour values in this image's format (texel values, or palette values when palettised).
    static void UnpackColour(uint32_t value, const ZuFormatRow& row, uint32_t out[4]);
    uint32_t PackColour(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) const;
    uint32_t GetTexelIndex(uint32_t x, uint32_t y) const;
    void SetTexelIndex(uint32_t x, uint32_t y, uint32_t index);
    uint32_t GetTexelValue(uint32_t x, uint32_t y) const;
    void SetTexelValue(uint32_t x, uint32_t y, uint32_t value);
    uint32_t GetPaletteValue(uint32_t i) const;
    void SetPaletteValue(uint32_t i, uint32_t value);

    // False when the conversion found no memory (ConvertInto's answer).
    bool ConvertTo(CZuImage* destination, int32_t flag) const;
    bool ConvertInto(CZuImage* destination, void* texels, uint32_t size, void* palette, int32_t flag) const;
    bool DownSample(CZuImage* destination, uint32_t shift, void* buffer, uint32_t bufferSize, bool alphaAware) const;
    // False when there was no memory to work in.
    bool ResampleTo(CZuImage* destination) const;
    uint32_t NearestPaletteIndex(uint32_t value, const void* palette, const CZuImage& paletteImage) const;
    void RemapPaletteIndices(const void* palette);
    bool BuildExactPalette(CZuImage* destination) const;
    // False when the quantiser found no memory to learn in.
    bool Palettise(CZuImage* destination, bool paletteGiven) const;
    void ReducePalette(CZuImage* destination, bool adapt) const;

    uint16_t flags = 0;
    int32_t format = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t pitch = 0;
    void* texels = nullptr;
    void* palette = nullptr;
    uint32_t dataSize = 0;
};

inline bool ZuImageIsCompressed(const CZuImage& image) { return ZuImageFormatIsCompressed(image.format); }

bool ZuImageBuildMipLevels(const CZuImage* image, uint32_t count, void* destination, bool fillTransparent);
uint32_t ZuImageMipLevelBytes(const CZuImage* image, int32_t* count);

uint32_t ZuImageConvertChannel(uint32_t fromBits, uint32_t toBits, uint32_t value);
void ZuImageConvertValue(const void* source, void* destination, const ZuFormatRow& sourceRow,
                         const ZuFormatRow& destinationRow);
// Channels already in the row's widths.
uint32_t ZuImagePackChannels(const uint32_t channels[4], const ZuFormatRow& row);
uint32_t ZuImageConvertValueBits(uint32_t value, const ZuFormatRow& sourceRow, const ZuFormatRow& destinationRow);
void ZuImageConvertTexels(const void* source, void* destination, int32_t sourceFormat, int32_t destinationFormat,
                          uint32_t width, uint32_t height);
void ZuImageConvertPalette(const void* source, void* destination, int32_t sourceFormat, int32_t destinationFormat);

// The graphics library's colour-reduction settings (off and 0 until it sets them).
void ZuImageSetColourReduction(bool on, int32_t thresholdShift);
int32_t ZuImageColourReductionThreshold();

// Little-endian colour values of 1 to 4 bytes.
inline uint32_t ZuImageReadValue(const uint8_t* p, uint32_t bytes) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}
inline void ZuImageWriteValue(uint8_t* p, uint32_t bytes, uint32_t v) {
    for (uint32_t i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

class CZuColourOctree {
public:
    CZuColourOctree(uint32_t maxColours, uint32_t depth);
    virtual ~CZuColourOctree();
    void AddColour(uint32_t red, uint32_t green, uint32_t blue);
    void SetMaxColours(uint32_t n);
    void GetPalette(uint8_t* buffer);
    uint32_t GetColourCount() const { return leafCount_; }
    void GetNearestColour(uint32_t* red, uint32_t* green, uint32_t* blue) const;
    uint32_t GetIndex(uint32_t red, uint32_t green, uint32_t blue) const;

private:
    struct Node;
    void Reduce();
    void FreeNode(Node* n);
    void ReadOut(Node* n, uint8_t*& out, uint32_t& index);
    Node* root_ = nullptr;
    Node* reducible_[9] = {};
    uint32_t leafCount_ = 0;
    uint32_t maxColours_;
    uint32_t depth_;
};

// Circular doubly linked list nodes of the graphics library's caches.
struct ZuListNode {
    ZuListNode* prev;
    ZuListNode* next;
};
void ZuListInsertAfter(ZuListNode* node, ZuListNode* newNode);
void ZuListUnlink(ZuListNode* node);

// The flag word of a version-2 PVR texture header (offset 16), as the decoder reads it.
enum ZuPvr2Flags : uint32_t {
    kPvr2PixelTypeMask = 0xff,  // the pixel type: 12, 13, 24 and 25 PVRTC, 54 ETC, 16-27 direct
    kPvr2Mipmapped = 0x100,     // the mip levels of the header's count follow the base level
    kPvr2Twiddled = 0x200,      // only the PVRTC types of 24 and 25 may carry it
};

// The GL ES names of the compressed formats that PVR files carry.
enum ZuCompressedGlFormat : uint32_t {
    kGlPvrtcRgb4 = 0x8c00,   // GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
    kGlPvrtcRgb2 = 0x8c01,   // GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG
    kGlPvrtcRgba4 = 0x8c02,  // GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG
    kGlPvrtcRgba2 = 0x8c03,  // GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG
    kGlEtc1Rgb8 = 0x8d64,    // GL_ETC1_RGB8_OES
};

}  // namespace zu
