/*
 * Carves blocks out of caller-supplied memory in two ways. The general heap looks for a freed
 * chunk in lists sorted by size, then cuts from the untouched top; freeing merges a chunk with its
 * free neighbours and either lists the result or lowers the top. So no two free chunks touch and
 * none borders the top, which the flag updates rely on. The stack heap pushes blocks upward and
 * takes space back only at its upper end. Neither takes a lock, so calls on one heap must not
 * overlap.
 */
#include "common/memory/mem_heap.h"

#include <cstring>

namespace k7q {

// Not in the anonymous namespace: MemHeap, which the header declares, keeps lists of them.
struct MemChunk {
    size_t prevSize;  // valid while the previous chunk is free
    size_t head;      // size | flags
    // The links overlay the start of the caller's block, so writing them destroys its contents.
    MemChunk* next;   // free list links, only while free
    MemChunk* prev;
};

namespace {

constexpr size_t kChunkHeader = 16;
// Room for the header and both links, which a chunk needs once it is freed.
constexpr size_t kMinChunk = 32;
constexpr size_t kInUse = 1;
constexpr size_t kPrevInUse = 2;
// Chunk sizes are multiples of 16, which leaves the low bits of head free for these.
constexpr size_t kFlags = kInUse | kPrevInUse;
constexpr int kBinCount = 96;

inline size_t SizeOf(const MemChunk* c) { return c->head & ~kFlags; }
inline MemChunk* At(void* p, size_t offset) { return reinterpret_cast<MemChunk*>(static_cast<uint8_t*>(p) + offset); }
inline MemChunk* ChunkOf(void* block) { return reinterpret_cast<MemChunk*>(static_cast<uint8_t*>(block) - kChunkHeader); }
inline void* BlockOf(MemChunk* c) { return reinterpret_cast<uint8_t*>(c) + kChunkHeader; }
inline size_t AlignUp(size_t n, size_t a) { return (n + a - 1) & ~(a - 1); }

// Below 1024 each bin holds one exact size; above, each power of two is split into four ranges.
// Size 1504 has lg 10 and sub 1, giving bin 65, which covers 1280 to 1535.
int BinIndex(size_t size) {
    if (size < 1024) return int(size >> 4);
    unsigned lg = 63u - unsigned(__builtin_clzll(size));
    unsigned sub = unsigned(size >> (lg - 2)) & 3u;
    unsigned index = 64u + (lg - 10u) * 4u + sub;
    // The last bin, 95, takes everything from 229376 bytes up.
    return index >= unsigned(kBinCount) ? kBinCount - 1 : int(index);
}

}  // namespace

struct MemHeap {
    uint8_t* base;
    uint8_t* end;
    uint8_t* top;  // the untouched rest of the region; it has no header of its own
    size_t used;
    // A bit is set exactly while its bin has a chunk, so a search can skip empty bins.
    uint64_t binMap[2];
    MemChunk* bins[kBinCount];
};
static_assert(sizeof(MemHeap) <= kMemHeapHeader);

namespace {

void BinInsert(MemHeap* h, MemChunk* c) {
    int index = BinIndex(SizeOf(c));
    c->prev = nullptr;
    c->next = h->bins[index];
    if (c->next) c->next->prev = c;
    h->bins[index] = c;
    h->binMap[index >> 6] |= uint64_t(1) << (index & 63);
}

void BinRemove(MemHeap* h, MemChunk* c) {
    // The bin is worked out from head, so a chunk must be removed before its size changes.
    int index = BinIndex(SizeOf(c));
    if (c->prev) c->prev->next = c->next;
    else h->bins[index] = c->next;
    if (c->next) c->next->prev = c->prev;
    if (!h->bins[index]) h->binMap[index >> 6] &= ~(uint64_t(1) << (index & 63));
}

// Marks a free chunk of at least need bytes in use, giving a large enough rest back.
void TakeChunk(MemHeap* h, MemChunk* c, size_t need) {
    size_t size = SizeOf(c);
    size_t prevFlag = c->head & kPrevInUse;
    // With need 48, a 96-byte chunk splits into 48 and 48, but a 64-byte one is handed out whole
    // because 16 bytes could not hold a free chunk.
    if (size - need >= kMinChunk) {
        MemChunk* rest = At(c, need);
        rest->head = (size - need) | kPrevInUse;
        // The chunk after the rest still has kPrevInUse clear, so only its prevSize needs
        // updating.
        At(rest, size - need)->prevSize = size - need;
        BinInsert(h, rest);
        size = need;
    } else {
        At(c, size)->head |= kPrevInUse;
    }
    c->head = size | kInUse | prevFlag;
    h->used += size;
}

// A request of 20 bytes becomes 36 with the header, then 48; a request of 0 still gets 32.
size_t ChunkSizeFor(size_t bytes) {
    size_t size = AlignUp(bytes + kChunkHeader, kHeapAlign);
    return size < kMinChunk ? kMinChunk : size;
}

}  // namespace

MemHeap* MemHeapInit(void* state, void* region, size_t size) {
    auto* h = static_cast<MemHeap*>(state);
    std::memset(h, 0, sizeof *h);
    uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(region), kHeapAlign);
    size_t lost = start - reinterpret_cast<uintptr_t>(region);
    // A region at 0x1008 of 100 bytes loses 8 at the front, and the remaining 92 round down to 80.
    size = size > lost ? (size - lost) & ~(kHeapAlign - 1) : 0;
    h->base = reinterpret_cast<uint8_t*>(start);
    h->end = h->base + size;
    h->top = h->base;
    return h;
}

void* MemHeapAlloc(MemHeap* h, size_t bytes) {
    if (bytes > 0x7fffffffu) return nullptr;
    size_t need = ChunkSizeFor(bytes);
    int index = BinIndex(need);
    // In the bins from 1024 up a chunk may be smaller than need, so each size is checked.
    for (MemChunk* c = h->bins[index]; c; c = c->next) {
        if (SizeOf(c) >= need) {
            BinRemove(h, c);
            TakeChunk(h, c, need);
            return BlockOf(c);
        }
    }
    for (int b = index + 1; b < kBinCount;) {
        int word = b >> 6;
        // Masks off the bins below b; an empty word moves the search to the start of the next.
        uint64_t bits = h->binMap[word] & (~uint64_t(0) << (b & 63));
        if (!bits) {
            b = (word + 1) << 6;
            continue;
        }
        // Every chunk of a higher bin is large enough.
        MemChunk* c = h->bins[word * 64 + __builtin_ctzll(bits)];
        BinRemove(h, c);
        TakeChunk(h, c, need);
        return BlockOf(c);
    }
    // The top is cut only when no listed chunk fits, which keeps it whole for large requests.
    if (size_t(h->end - h->top) < need) return nullptr;
    auto* c = reinterpret_cast<MemChunk*>(h->top);
    c->head = need | kInUse | kPrevInUse;  // whatever precedes the top is in use
    h->top += need;
    h->used += need;
    return BlockOf(c);
}

void MemHeapFree(MemHeap* h, void* block) {
    if (!block) return;
    MemChunk* c = ChunkOf(block);
    size_t size = SizeOf(c);
    // Only this chunk is taken off, since free neighbours were already left out of the count.
    h->used -= size;
    if (!(c->head & kPrevInUse)) {
        // prevSize may be read here only because the flag says the chunk below is free.
        MemChunk* before = reinterpret_cast<MemChunk*>(reinterpret_cast<uint8_t*>(c) - c->prevSize);
        BinRemove(h, before);
        size += SizeOf(before);
        c = before;
    }
    MemChunk* after = At(c, size);
    if (reinterpret_cast<uint8_t*>(after) == h->top) {
        // Joining the top needs no header or list entry, and the chunk now below the top is in
        // use.
        h->top = reinterpret_cast<uint8_t*>(c);
        return;
    }
    if (!(after->head & kInUse)) {
        BinRemove(h, after);
        size += SizeOf(after);
        after = At(c, size);
        if (reinterpret_cast<uint8_t*>(after) == h->top) {
            h->top = reinterpret_cast<uint8_t*>(c);
            return;
        }
    }
    c->head = size | kPrevInUse;
    after->prevSize = size;
    // Lets a later free of that chunk find this one through prevSize and merge with it.
    after->head &= ~kPrevInUse;
    BinInsert(h, c);
}

// Tries to resize in place before moving; on failure it returns null and the old block stays
// valid.
void* MemHeapRealloc(MemHeap* h, void* block, size_t bytes) {
    if (!block) return MemHeapAlloc(h, bytes);
    if (bytes > 0x7fffffffu) return nullptr;
    MemChunk* c = ChunkOf(block);
    size_t old = SizeOf(c);
    size_t need = ChunkSizeFor(bytes);
    size_t prevFlag = c->head & kPrevInUse;
    if (need <= old) {
        if (old - need >= kMinChunk) {
            c->head = need | kInUse | prevFlag;
            MemChunk* rest = At(c, need);
            // The tail is dressed up as an allocated chunk so that MemHeapFree can merge it with
            // what follows.
            rest->head = (old - need) | kInUse | kPrevInUse;
            MemHeapFree(h, BlockOf(rest));  // counts only the rest off
        }
        return block;
    }
    MemChunk* after = At(c, old);
    if (reinterpret_cast<uint8_t*>(after) == h->top) {
        if (size_t(h->end - reinterpret_cast<uint8_t*>(c)) >= need) {
            c->head = need | kInUse | prevFlag;
            h->top = reinterpret_cast<uint8_t*>(c) + need;
            h->used += need - old;
            return block;
        }
    } else if (!(after->head & kInUse) && old + SizeOf(after) >= need) {
        BinRemove(h, after);
        size_t combined = old + SizeOf(after);
        c->head = combined | kInUse | prevFlag;
        // The absorbed chunk was free, so its neighbour's flag must now say in use; freeing a
        // split-off rest clears it again.
        At(c, combined)->head |= kPrevInUse;
        // Counts all of it first: growing 48 to 64 over a free 96 adds 96, then freeing the rest
        // of 80 leaves 16 more.
        h->used += combined - old;
        if (combined - need >= kMinChunk) {
            c->head = need | kInUse | prevFlag;
            MemChunk* rest = At(c, need);
            rest->head = (combined - need) | kInUse | kPrevInUse;
            MemHeapFree(h, BlockOf(rest));
        }
        return block;
    }
    void* moved = MemHeapAlloc(h, bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old - kChunkHeader);
    MemHeapFree(h, block);
    return moved;
}

// Checks the address range only, not whether a live block starts there.
bool MemHeapContains(const MemHeap* h, const void* block) {
    auto* p = static_cast<const uint8_t*>(block);
    return h && p >= h->base + kChunkHeader && p < h->end;
}

size_t MemHeapRegionSize(const MemHeap* h) { return size_t(h->end - h->base); }
size_t MemHeapUsed(const MemHeap* h) { return h->used; }

size_t MemHeapLargestFree(const MemHeap* h) {
    size_t topSize = size_t(h->end - h->top);
    size_t best = topSize > kChunkHeader ? topSize - kChunkHeader : 0;
    for (int index = kBinCount - 1; index >= 0; --index)
        for (MemChunk* c = h->bins[index]; c; c = c->next)
            if (SizeOf(c) - kChunkHeader > best) best = SizeOf(c) - kChunkHeader;
    return best;
}

// May exceed the size asked for: a 20-byte request has 32 usable bytes.
size_t MemHeapUsableSize(const void* block) {
    return SizeOf(reinterpret_cast<const MemChunk*>(static_cast<const uint8_t*>(block) - kChunkHeader)) - kChunkHeader;
}

namespace {

struct StackBlock {
    uint8_t* previous;  // header of the block below, or null
    // The size is the rounded payload without the header, so 32 bytes are stored as 64, or 65 once
    // freed.
    size_t sizeFree;    // size << 1, bit 0 set while free
};
static_assert(sizeof(StackBlock) == kStackBlockHeader);

inline StackBlock* HeaderOf(void* block) {
    return reinterpret_cast<StackBlock*>(static_cast<uint8_t*>(block) - kStackBlockHeader);
}

}  // namespace

void StackHeapInit(StackHeap* heap, void* region, size_t size) {
    uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(region), kHeapAlign);
    size_t lost = start - reinterpret_cast<uintptr_t>(region);
    heap->base = heap->top = reinterpret_cast<uint8_t*>(start);
    heap->size = size > lost ? size - lost : 0;
    heap->last = nullptr;
}

void* StackHeapAlloc(StackHeap* heap, size_t size) {
    if (size > 0x7fffffffu) return nullptr;
    size_t rounded = AlignUp(size, kHeapAlign);
    // Compares against the space left, header included, before anything is written.
    if (size_t(heap->base + heap->size - heap->top) < rounded + kStackBlockHeader) return nullptr;
    auto* h = reinterpret_cast<StackBlock*>(heap->top);
    h->previous = heap->last;
    h->sizeFree = rounded << 1;
    heap->last = heap->top;
    heap->top += kStackBlockHeader + rounded;
    return heap->last + kStackBlockHeader;
}

void StackHeapFree(StackHeap* heap, void* block) {
    if (!block || !StackHeapContains(heap, block)) return;
    StackBlock* h = HeaderOf(block);
    // A header at or above top belongs to a block already popped, so the call is ignored.
    if (reinterpret_cast<uint8_t*>(h) < heap->base || reinterpret_cast<uint8_t*>(h) >= heap->top) return;
    if (h->sizeFree & 1) return;
    if (h->previous && (h->previous < heap->base || h->previous >= heap->top)) return;
    h->sizeFree |= 1;
    // Freeing a middle block only marks it. With A, B and C stacked, freeing B changes no pointer;
    // freeing C then pops both, and last returns to A.
    while (heap->last && (reinterpret_cast<StackBlock*>(heap->last)->sizeFree & 1)) {
        heap->top = heap->last;
        heap->last = reinterpret_cast<StackBlock*>(heap->last)->previous;
    }
}

void* StackHeapRealloc(StackHeap* heap, void* block, size_t size) {
    if (!block) return StackHeapAlloc(heap, size);
    if (size > 0x7fffffffu) return nullptr;
    StackBlock* h = HeaderOf(block);
    size_t current = h->sizeFree >> 1;
    size_t rounded = AlignUp(size, kHeapAlign);
    if (rounded <= current) {
        h->sizeFree = rounded << 1;
        // Only the topmost block gives its tail back at once; a lower one just records the smaller
        // size.
        if (reinterpret_cast<uint8_t*>(h) == heap->last) heap->top = static_cast<uint8_t*>(block) + rounded;
        return block;
    }
    if (reinterpret_cast<uint8_t*>(h) == heap->last) {
        // A move would need even more room above this block, so there is no fallback to copying.
        if (static_cast<uint8_t*>(block) + rounded > heap->base + heap->size) return nullptr;
        h->sizeFree = rounded << 1;
        heap->top = static_cast<uint8_t*>(block) + rounded;
        return block;
    }
    void* moved = StackHeapAlloc(heap, size);
    if (!moved) return nullptr;
    // The new block is larger than current, so the whole old payload fits.
    std::memcpy(moved, block, current);
    StackHeapFree(heap, block);
    return moved;
}

bool StackHeapContains(const StackHeap* heap, const void* block) {
    auto* p = static_cast<const uint8_t*>(block);
    return heap && p >= heap->base && p < heap->base + heap->size;
}

// The next block's header must also come out of this figure.
size_t StackHeapFreeBytes(const StackHeap* heap) { return heap->size - size_t(heap->top - heap->base); }

}  // namespace k7q
