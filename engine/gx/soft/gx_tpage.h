// The software back end's texel store: texture pages (blocks of 16-bit units, 128 wide and 256
// high, optionally followed by room for mipmaps) from which rectangles are handed out, and the
// shared colour look-up tables of palettised textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/memory/mem_bucket.h"

namespace zu {

// Equal-sized blocks over a caller's buffer; each slot is two links (used or free list) and the
// block handed out.
class CZuMemBucketFixedSize : public CZuMemBucketBuffer {
public:
    CZuMemBucketFixedSize(void* memory, size_t bytes, size_t blockSize, const char* name);
    // Bytes of one slot for a block size: what a buffer must give per block.
    static size_t SlotSizeFor(size_t blockSize);

    void Free(void* p) override;
    void* Realloc(void* p, size_t size) override;
    int32_t Reserved0() override { return 0; }
    int32_t GetBlockSize(const void*) const override { return int32_t(blockSize_); }
    int32_t GetBlockStride() const override { return int32_t(slotSize_); }
    int32_t GetFree() const override { return int32_t(freeCount_ * blockSize_); }
    int32_t GetUsed() const override { return int32_t((count_ - freeCount_) * blockSize_); }
    int32_t GetLargestFreeBlock() const override { return freeCount_ ? int32_t(blockSize_) : -1; }
    int32_t Reserved1() override { return 0; }
    int32_t ForEachUsedBlock(BlockFunction function, void* user) override;
    size_t BlockCount() const { return count_; }

private:
    struct Slot {
        Slot* prev;
        Slot* next;
    };
    static void Unlink(Slot*& head, Slot* s);
    static void Push(Slot*& head, Slot* s);
    size_t blockSize_, slotSize_, count_, freeCount_;
    Slot* used_ = nullptr;
    Slot* free_ = nullptr;
};

// A shared palette: a use count and its 16-bit colours. Deleting returns it to the bucket that
// holds it, else to the heap.
class CZuClut {
public:
    virtual ~CZuClut() = default;
    virtual uint16_t* Entries() = 0;
    virtual uint32_t Count() const = 0;
    static void operator delete(void* p);

    uint16_t uses = 0;
};
class CZuClut16 : public CZuClut {
public:
    uint16_t* Entries() override { return entries; }
    uint32_t Count() const override { return 16; }
    uint16_t entries[16] = {};
};
class CZuClut256 : public CZuClut {
public:
    uint16_t* Entries() override { return entries; }
    uint32_t Count() const override { return 256; }
    uint16_t entries[256] = {};
};

CZuClut16* ZuGxAllocClut16();
CZuClut256* ZuGxAllocClut256();
void ZuGxFreeClut(CZuClut* clut);
// A palette with these colours: an identical one is shared while the context asks for it
// (mode flags 0x2 for 16 entries, 0x1 for 256), else a free or new one.
CZuClut16* ZuGxGetClut16(const uint16_t* colours);
CZuClut256* ZuGxGetClut256(const uint16_t* colours);

// Texel kinds of the software back end.
enum ZuSwTexelKind : uint8_t {
    kZuSwTexNone = 0,
    kZuSwTexPalette4_1555 = 1,
    kZuSwTexPalette8_1555 = 2,
    kZuSwTex1555 = 3,
    kZuSwTex565 = 4,
    kZuSwTexPalette4_4444 = 5,
    kZuSwTex4444 = 6,
    kZuSwTex8888 = 7,
};
uint8_t ZuSwTexelKindOf(int32_t imageFormat);
int32_t ZuSwImageFormatOf(uint8_t kind);

struct ZuGxRect16 {
    uint16_t x, y, w, h;
    bool operator==(const ZuGxRect16&) const = default;
};

constexpr uint32_t kZuTPageWidth = 128, kZuTPageHeight = 256;
constexpr uint32_t kZuTPageBytes = 65536, kZuTPageMipBytes = 21876;

struct ZuGxTPage {
    uint16_t* texels = nullptr;
    uint8_t* mipArea = nullptr;
    bool mipmapped = false;
    uint16_t width = kZuTPageWidth, height = kZuTPageHeight, span = 1;
    std::vector<ZuGxRect16> freeRects;
    std::vector<ZuGxRect16> placed;  // in placing order; empty when not recorded
    int32_t inOrder = 0;             // leading entries of `placed` placed in order; -1 unrecorded
    bool needsCompaction = false;
    bool ownsStorage = false;
};

// Where a texture's texels live.
struct ZuGxTPagePlacement {
    uint16_t u = 0, v = 0, width = 0, height = 0;  // units, rows
    uint32_t packedPos = 0, packedSize = 0;
    uint8_t kind = 0;
    int32_t page = -1;
    CZuClut* clut = nullptr;
    uint16_t* clutEntries = nullptr;
    uint8_t levels = 0;
    uint8_t* levelData[8] = {};
    uint32_t levelStride[8] = {};
};

class CZuGxTPageManager {
public:
    CZuGxTPageManager();  // reads its [GX] settings
    ~CZuGxTPageManager();
    CZuGxTPageManager(const CZuGxTPageManager&) = delete;
    CZuGxTPageManager& operator=(const CZuGxTPageManager&) = delete;

    bool Alloc(uint32_t w, uint32_t h, bool mipmapped, int32_t* page, uint32_t* x, uint32_t* y);
    void Free(const ZuGxTPagePlacement& placement);

    std::vector<ZuGxTPage> pages;
    CZuMemBucketFixedSize* clut16Bucket = nullptr;
    CZuMemBucketFixedSize* clut256Bucket = nullptr;
    std::vector<CZuClut16*> cluts16;
    std::vector<CZuClut256*> cluts256;
    int32_t mipPages = 0, plainPages = 0, numPalettes16 = 0, numPalettes256 = 0;
    int32_t freeRectRoom = 0, maxTexturesPerPage = 0;

private:
    bool Place(ZuGxTPage& page, uint32_t w, uint32_t h, bool record, uint32_t* x, uint32_t* y);
    void Compact(ZuGxTPage& page);
    void ResetPage(ZuGxTPage& page);
    bool TryJoin(size_t first, uint32_t w, uint32_t h, uint32_t* x, uint32_t* y);
    bool PageIsEmpty(const ZuGxTPage& page) const;
    uint8_t* storage_ = nullptr;
    uint8_t* bucketMemory_[2] = {};
};
extern CZuGxTPageManager* g_zuGxTPages;
void ZuGxCreateTPageManager();
void ZuGxDestroyTPageManager();

bool ZuGxTPageAlloc(uint32_t w, uint32_t h, bool mipmapped, int32_t* page, uint32_t* x, uint32_t* y);
void ZuGxTPageFree(const ZuGxTPagePlacement& placement);
// A heap copy (delete[]) of a placed texture's units, row after row.
uint16_t* ZuGxTPageReadTexels(const ZuGxTPagePlacement& placement);
void ZuGxTPageWriteTexels(const ZuGxTPagePlacement& placement, const void* data);

}  // namespace zu
