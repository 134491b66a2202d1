/*
 * Manages the memory behind software textures: pages cut into rectangles, and pools of palettes. A
 * request walks the pages for a free rectangle with room; a texture larger than a page joins
 * neighbouring empty pages, and a small one that fits nowhere gets an extra page with separate
 * storage. Freed rectangles merge with free neighbours, and a page's free list is rebuilt by
 * replaying its placements when their order allows. Palettes come from fixed-size buckets, with
 * the heap behind them, and are counted by use. The manager in g_zuGxTPages must exist first;
 * without it, page requests and palette lookups return failure.
 */
#include "engine/gx/soft/gx_tpage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/image/image.h"
#include "engine/gx/core/gx_context.h"

namespace zu {

CZuGxTPageManager* g_zuGxTPages = nullptr;

// ---- fixed-size bucket ------------------------------------------------------------------------

namespace {
constexpr size_t kSlotAlign = alignof(void*);
// Works for steps that are not powers of two as well; RoundUp(514, 4) is 516.
size_t RoundUp(size_t v, size_t to) { return (v + to - 1) / to * to; }
}  // namespace

size_t CZuMemBucketFixedSize::SlotSizeFor(size_t blockSize) {
    // Rounded to pointer size too, so every slot's links stay aligned.
    return RoundUp(sizeof(Slot) + RoundUp(blockSize, 4), kSlotAlign);
}

CZuMemBucketFixedSize::CZuMemBucketFixedSize(void* memory, size_t bytes, size_t blockSize, const char* name)
    : CZuMemBucketBuffer(memory, bytes, name),
      blockSize_(RoundUp(blockSize, 4)),
      slotSize_(SlotSizeFor(blockSize)),
      count_(words_ * 4 / slotSize_),
      freeCount_(count_) {
    // The buffer start is 4-aligned; slots need pointer alignment.
    auto at = reinterpret_cast<uintptr_t>(start_);
    // With 8-byte pointers, a buffer starting at an address ending in 4 loses 4 bytes here. The
    // slot count is then taken again from what is left, and is 0 when nothing is.
    size_t skip = RoundUp(at, kSlotAlign) - at;
    if (skip) count_ = freeCount_ = words_ * 4 > skip ? (words_ * 4 - skip) / slotSize_ : 0;
    // Pushed from the last slot to the first, so that the lowest address is at the head and is
    // handed out first.
    for (size_t i = count_; i-- > 0;) Push(free_, reinterpret_cast<Slot*>(start_ + skip + i * slotSize_));
}

// The head passed in must be that of the list s is on, since removing the first slot rewrites it.
void CZuMemBucketFixedSize::Unlink(Slot*& head, Slot* s) {
    if (s->prev) s->prev->next = s->next;
    else head = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
}

void CZuMemBucketFixedSize::Push(Slot*& head, Slot* s) {
    s->prev = nullptr;
    s->next = head;
    if (head) head->prev = s;
    head = s;
}

// Null and pointers from outside the buffer are ignored. Otherwise p must be a block now in use,
// exactly as Realloc returned it, because the slot's links are found just in front of it.
void CZuMemBucketFixedSize::Free(void* p) {
    if (!p || !Contains(p)) return;
    Slot* s = reinterpret_cast<Slot*>(static_cast<uint8_t*>(p) - sizeof(Slot));
    Unlink(used_, s);
    Push(free_, s);
    ++freeCount_;
}

// Blocks never move or grow: an existing one comes back unchanged if the size fits, even for size
// 0, and a null p takes a free slot. A null result for too large a size leaves the old block in
// use.
void* CZuMemBucketFixedSize::Realloc(void* p, size_t size) {
    if (size > blockSize_) return nullptr;
    if (p) return p;
    if (!free_) return nullptr;
    Slot* s = free_;
    Unlink(free_, s);
    Push(used_, s);
    --freeCount_;
    return reinterpret_cast<uint8_t*>(s) + sizeof(Slot);
}

// Stops at the first non-zero result and returns it. The callback may free the block it is given
// but not the following one, whose address is already held. Blocks taken during the walk go to the
// head and are not visited.
int32_t CZuMemBucketFixedSize::ForEachUsedBlock(BlockFunction function, void* user) {
    for (Slot* s = used_; s;) {
        Slot* next = s->next;  // the callback may free the block
        if (int32_t r = function(this, reinterpret_cast<uint8_t*>(s) + sizeof(Slot), user)) return r;
        s = next;
    }
    return 0;
}

// ---- palettes ---------------------------------------------------------------------------------

void CZuClut::operator delete(void* p) {
    // A palette may lie in either bucket or on the heap, and its address alone tells which. The
    // buckets are reached through the global manager, so it must still be set when palettes are
    // deleted.
    CZuGxTPageManager* m = g_zuGxTPages;
    for (CZuMemBucketFixedSize* b : {m ? m->clut16Bucket : nullptr, m ? m->clut256Bucket : nullptr})
        if (b && b->Contains(p)) return b->Free(p);
    ::operator delete(p);
}

namespace {

// A full bucket is not a failure, as the heap takes over.
template <class T>
T* AllocClut(CZuMemBucketFixedSize* bucket) {
    if (bucket)
        if (void* block = bucket->Realloc(nullptr, sizeof(T))) return new (block) T();
    return new T();
}

// With sharing on, a palette in use with the same colours gains a user. Otherwise the first idle
// one is overwritten, and the list grows only when none is idle. The caller must supply as many
// colours as the palette type holds, since the whole array is compared and copied.
template <class T>
T* GetClut(std::vector<T*>& list, const uint16_t* colours, bool share, CZuMemBucketFixedSize* bucket) {
    const size_t bytes = sizeof(T::entries);
    if (share)
        for (T* c : list)
            if (c->uses && std::memcmp(c->entries, colours, bytes) == 0) {
                ++c->uses;
                return c;
            }
    T* found = nullptr;
    for (T* c : list)
        if (c->uses == 0) {
            found = c;
            break;
        }
    if (!found) {
        found = AllocClut<T>(bucket);
        list.push_back(found);
    }
    found->uses = 1;
    std::memcpy(found->entries, colours, bytes);
    return found;
}

bool ModeFlag(uint32_t bit) { return g_zuGx && (g_zuGx->modeFlags & bit); }

}  // namespace

// Palettes made here are not in the manager's lists, so the caller frees them with ZuGxFreeClut.
// Those from the two Get functions stay in the lists and are given up by lowering uses; deleting
// one would leave its pointer behind in the list.
CZuClut16* ZuGxAllocClut16() { return AllocClut<CZuClut16>(g_zuGxTPages ? g_zuGxTPages->clut16Bucket : nullptr); }
CZuClut256* ZuGxAllocClut256() {
    return AllocClut<CZuClut256>(g_zuGxTPages ? g_zuGxTPages->clut256Bucket : nullptr);
}
void ZuGxFreeClut(CZuClut* clut) { delete clut; }

CZuClut16* ZuGxGetClut16(const uint16_t* colours) {
    if (!g_zuGxTPages) return nullptr;
    return GetClut(g_zuGxTPages->cluts16, colours, ModeFlag(kZuGxModeShareClut16), g_zuGxTPages->clut16Bucket);
}
CZuClut256* ZuGxGetClut256(const uint16_t* colours) {
    if (!g_zuGxTPages) return nullptr;
    return GetClut(g_zuGxTPages->cluts256, colours, ModeFlag(kZuGxModeShareClut256), g_zuGxTPages->clut256Bucket);
}

// ---- texel kinds ------------------------------------------------------------------------------

namespace {
// Indexed by texel kind, so the order has to follow the kind numbers.
constexpr int32_t kKindFormats[8] = {FORMAT_UNDEFINED,   PALETTE4_ABGR_1555, PALETTE8_ABGR_1555, ABGR_1555,
                                     RGB_565,            PALETTE4_ABGR_4444, ABGR_4444,          ARGB_8888};
}

// Starts at 1 because entry 0 is the undefined format, which must not count as a match.
uint8_t ZuSwTexelKindOf(int32_t imageFormat) {
    for (uint8_t k = 1; k < 8; ++k)
        if (kKindFormats[k] == imageFormat) return k;
    return kZuSwTexNone;
}
int32_t ZuSwImageFormatOf(uint8_t kind) { return kind < 8 ? kKindFormats[kind] : FORMAT_UNDEFINED; }

// ---- texture pages ----------------------------------------------------------------------------

namespace {

int32_t GxSetting(const char* key, int32_t fallback) {
    int32_t value = fallback;
    api::k7qConfigGetInt("GX", key, &value);
    return value;
}

// v must not be 0, for which __builtin_clz is undefined; Place turns away empty sizes before
// calling this. FloorLog2(40) is 5.
uint32_t FloorLog2(uint32_t v) { return 31u - uint32_t(__builtin_clz(v)); }

// The gap from a to the next multiple of e.
uint32_t Gap(uint32_t a, uint32_t e) { return (e - a % e) % e; }

// Rates a leftover by its width, but gives 0 to strips at least four times as wide as high: 96 x
// 32 scores 96, 128 x 32 scores 0.
uint32_t Score(const ZuGxRect16& r) { return r.w < 4u * r.h ? r.w : 0; }
uint32_t Area(const ZuGxRect16& r) { return uint32_t(r.w) * r.h; }

}  // namespace

CZuGxTPageManager::CZuGxTPageManager() {
    int32_t v = 0;
    // A page here stands for two of the setting's, rounded up: 5 gives 3 pages. The messages in
    // Alloc double the count again to speak in the setting's terms.
    mipPages = api::k7qConfigGetInt("GX", "NumTPages", &v) == 0 ? (v + 1) >> 1 : 8;
    plainPages = (GxSetting("NumTPagesNoMipMap", 0) + 1) >> 1;
    mipPages = std::max(mipPages, 0);
    plainPages = std::max(plainPages, 0);
    numPalettes16 = std::max(GxSetting("NumPalettes16", 192), 0);
    numPalettes256 = std::max(GxSetting("NumPalettes256", 64), 0);
    freeRectRoom = std::max(GxSetting("NumTPageFreeRects", 28), 1);
    maxTexturesPerPage = std::max(GxSetting("MaxTexturesPerTPage", 50), 0);

    const int32_t counts[2] = {numPalettes16, numPalettes256};
    const size_t blocks[2] = {sizeof(CZuClut16), sizeof(CZuClut256)};
    const char* names[2] = {"Clut16 Bucket", "Clut256 Bucket"};
    CZuMemBucketFixedSize** buckets[2] = {&clut16Bucket, &clut256Bucket};
    for (int i = 0; i < 2; ++i) {
        if (!counts[i]) continue;
        // One spare slot's worth lets the bucket align its slots.
        size_t bytes = size_t(counts[i]) * CZuMemBucketFixedSize::SlotSizeFor(blocks[i]) + kSlotAlign;
        bucketMemory_[i] = new uint8_t[bytes];
        *buckets[i] = new CZuMemBucketFixedSize(bucketMemory_[i], bytes, blocks[i], names[i]);
    }

    // All pages lie in one block, one behind the other, which is what lets TryJoin treat
    // neighbours as a single larger page.
    const size_t total = size_t(mipPages) * (kZuTPageBytes + kZuTPageMipBytes) + size_t(plainPages) * kZuTPageBytes;
    // Zeroed as before, but by calloc: a large block comes straight from the kernel already
    // zero, so the 10-odd MB of pages are not written (and faulted in) before any texture is.
    storage_ = static_cast<uint8_t*>(std::calloc(total ? total : 1, 1));
    if (!storage_) throw std::bad_alloc();
    uint8_t* at = storage_;
    pages.resize(size_t(mipPages + plainPages));
    for (size_t i = 0; i < pages.size(); ++i) {
        ZuGxTPage& p = pages[i];
        // Plain pages come first and mipmapped ones last. Alloc depends on this when it starts a
        // mipmapped search at plainPages.
        p.mipmapped = int32_t(i) >= plainPages;
        p.texels = reinterpret_cast<uint16_t*>(at);
        at += p.mipmapped ? kZuTPageBytes + kZuTPageMipBytes : kZuTPageBytes;
        ResetPage(p);
    }
}

// Palettes go before the buckets, because deleting a palette may return its slot to one. The
// buckets go before the memory they manage.
CZuGxTPageManager::~CZuGxTPageManager() {
    for (CZuClut16* c : cluts16) delete c;
    for (CZuClut256* c : cluts256) delete c;
    for (ZuGxTPage& p : pages)
        if (p.ownsStorage) delete[] reinterpret_cast<uint8_t*>(p.texels);
    delete clut16Bucket;
    delete clut256Bucket;
    delete[] bucketMemory_[0];
    delete[] bucketMemory_[1];
    std::free(storage_);
}

// Returns the page to one free rectangle of normal size and undoes a join, but leaves the texels
// as they are. An inOrder of -1 marks a page that keeps no placement list.
void CZuGxTPageManager::ResetPage(ZuGxTPage& p) {
    p.width = kZuTPageWidth;
    p.height = kZuTPageHeight;
    p.span = 1;
    p.freeRects.clear();
    p.freeRects.reserve(size_t(freeRectRoom));
    p.freeRects.push_back({0, 0, uint16_t(kZuTPageWidth), uint16_t(kZuTPageHeight)});
    p.placed.clear();
    if (maxTexturesPerPage) p.placed.reserve(size_t(maxTexturesPerPage));
    p.inOrder = maxTexturesPerPage ? 0 : -1;
    p.needsCompaction = false;
    p.mipArea = p.mipmapped ? reinterpret_cast<uint8_t*>(p.texels) + kZuTPageBytes : nullptr;
}

// A page with storage of its own is never empty in this sense, since its texels do not adjoin
// those of the next page and it cannot be joined.
bool CZuGxTPageManager::PageIsEmpty(const ZuGxTPage& p) const {
    return p.span == 1 && !p.ownsStorage && p.freeRects.size() == 1 &&
           p.freeRects[0] == ZuGxRect16{0, 0, uint16_t(kZuTPageWidth), uint16_t(kZuTPageHeight)};
}

// Replays the remaining placements into an empty page, which removes the splintering left by
// earlier frees. The positions found are thrown away, as Place is deterministic and the same sizes
// in the same order land where they already are.
void CZuGxTPageManager::Compact(ZuGxTPage& p) {
    p.needsCompaction = false;
    // inOrder counts the leading placements whose order is unbroken since the page was empty. Of
    // four, freeing the last leaves 3 of 3 and the replay is valid; freeing the second leaves 1 of
    // 3, and the merged free list has to serve.
    if (p.inOrder != int32_t(p.placed.size())) return;
    p.freeRects.assign(1, ZuGxRect16{0, 0, p.width, p.height});
    for (const ZuGxRect16& r : p.placed) {
        uint32_t x = 0, y = 0;
        Place(p, r.w, r.h, false, &x, &y);
    }
}

bool CZuGxTPageManager::Place(ZuGxTPage& p, uint32_t w, uint32_t h, bool record, uint32_t* outX, uint32_t* outY) {
    // Has to come before the search: a placement made from the old free list might not be repeated
    // by a later replay.
    if (record && p.needsCompaction) Compact(p);
    if (!w || !h) return false;
    // The alignment, in bytes across and rows down, is the largest power of two within both sizes.
    // For w = 20, h = 10 it is min(32, 8) = 8, so the byte offset and the row halve exactly for
    // three mip levels.
    const uint32_t e = 1u << std::min(FloorLog2(2 * w), FloorLog2(h));
    size_t best = p.freeRects.size();
    uint32_t bestArea = 0;
    for (size_t i = 0; i < p.freeRects.size(); ++i) {
        const ZuGxRect16& r = p.freeRects[i];
        // The rectangle must have room for the alignment gaps too. With e = 8, one at x = 5, y = 3
        // loses 3 units and 5 rows, so 20 x 10 needs at least 23 x 15. The smallest area that fits
        // wins.
        if (r.w < w + Gap(2u * r.x, e) / 2 || r.h < h + Gap(r.y, e)) continue;
        if (best == p.freeRects.size() || Area(r) < bestArea) best = i, bestArea = Area(r);
    }
    if (best == p.freeRects.size()) return false;

    // A copy, because the gap strips pushed below may move the vector. The index stays good, as
    // they go to the end.
    ZuGxRect16 c = p.freeRects[best];
    if (uint32_t gx = Gap(2u * c.x, e) / 2) {
        p.freeRects.push_back({c.x, c.y, uint16_t(gx), c.h});
        c.x = uint16_t(c.x + gx);
        c.w = uint16_t(c.w - gx);
    }
    if (uint32_t gy = Gap(c.y, e)) {
        p.freeRects.push_back({c.x, c.y, c.w, uint16_t(gy)});
        c.y = uint16_t(c.y + gy);
        c.h = uint16_t(c.h - gy);
    }
    const uint16_t x = c.x, y = c.y, W = c.w, H = c.h;
    const auto w16 = uint16_t(w), h16 = uint16_t(h);
    if (w == W) {
        if (h == H) p.freeRects.erase(p.freeRects.begin() + std::ptrdiff_t(best));
        else p.freeRects[best] = {x, uint16_t(y + h16), W, uint16_t(H - h16)};
    } else if (h == H) {
        p.freeRects[best] = {uint16_t(x + w16), y, uint16_t(W - w16), H};
    } else {
        const auto right = uint16_t(x + w16), below = uint16_t(y + h16);
        const auto restW = uint16_t(W - w16), restH = uint16_t(H - h16);
        // Two ways to cut the L-shaped rest: a gives the right part the full height, b gives the
        // lower part the full width. For 32 x 32 in 128 x 64, a scores 96 and 32, b scores 96 and
        // 0; the tie goes to b, leaving 96 x 32 and 128 x 32. Areas decide only when all four
        // score 0.
        const ZuGxRect16 a1{right, y, restW, H}, a2{x, below, w16, restH};
        const ZuGxRect16 b1{right, y, restW, h16}, b2{x, below, W, restH};
        const uint32_t sa = std::max(Score(a1), Score(a2)), sb = std::max(Score(b1), Score(b2));
        bool horizontal;
        if (sa) horizontal = sa <= sb;
        else if (sb) horizontal = true;
        else horizontal = std::max(Area(a1), Area(a2)) <= std::max(Area(b1), Area(b2));
        p.freeRects[best] = horizontal ? b1 : a2;
        p.freeRects.push_back(horizontal ? b2 : a1);
    }
    if (record && maxTexturesPerPage) {
        // Counted only while the order is unbroken; after a gap, new placements are recorded but
        // cannot be replayed.
        if (p.inOrder == int32_t(p.placed.size())) ++p.inOrder;
        p.placed.push_back({x, y, w16, h16});
    }
    *outX = x;
    *outY = y;
    return true;
}

bool CZuGxTPageManager::TryJoin(size_t first, uint32_t w, uint32_t h, uint32_t* x, uint32_t* y) {
    uint32_t W = 128;
    while (W < w) W <<= 1;
    // The width is a power of two and each page adds 32768 / W rows. A 300 x 100 texture gets W =
    // 512, 64 rows a page and so 2 pages, 128 rows in all.
    const uint32_t rows = 32768 / W, need = (h + rows - 1) / rows;
    if (first + need > pages.size()) return false;
    // Pages inside an earlier join still look empty themselves, but its first page does not, and
    // Alloc steps over the rest.
    for (size_t i = first; i < first + need; ++i)
        if (!PageIsEmpty(pages[i])) return false;
    ZuGxTPage& p = pages[first];
    p.width = uint16_t(W);
    p.height = uint16_t(need * rows);
    p.span = uint16_t(need);
    p.freeRects.assign(1, ZuGxRect16{0, 0, p.width, p.height});
    // The joined texels run on over the mip areas of the single pages, so the mip area moves
    // behind all of them.
    if (p.mipmapped) p.mipArea = reinterpret_cast<uint8_t*>(p.texels) + size_t(W) * p.height * 2;
    if (Place(p, w, h, true, x, y)) return true;
    ResetPage(p);
    return false;
}

bool CZuGxTPageManager::Alloc(uint32_t w, uint32_t h, bool mipmapped, int32_t* page, uint32_t* x, uint32_t* y) {
    const bool small = w <= kZuTPageWidth && h <= kZuTPageHeight;
    // A request without mipmaps tries the plain pages first and then spills into the mipmapped
    // ones. Stepping by span keeps the walk from entering the middle of a joined page.
    for (size_t i = mipmapped ? size_t(plainPages) : 0; i < pages.size(); i += std::max<uint16_t>(pages[i].span, 1)) {
        ZuGxTPage& p = pages[i];
        bool done = small ? p.width == kZuTPageWidth && Place(p, w, h, true, x, y) : TryJoin(i, w, h, x, y);
        if (done) {
            *page = int32_t(i);
            return true;
        }
    }
    if (mipmapped)
        k7qDebugErrorPrintf("Out of Mipmapped T-Pages.  Please increase the number of pages (using [GX] NumTPages - "
                            "currently %d)",
                            mipPages * 2);
    else
        k7qDebugErrorPrintf("Out of T-Pages.  Please increase the number of pages (using [GX] NumTPages or [GX] "
                            "NumTPagesNoMipMap - currently %d and %d respectively)",
                            mipPages * 2, plainPages * 2);
    if (api::k7qDebugIsDebuggerPresent()) __builtin_trap();
    // The extra page is mipmapped so that it can serve either kind of request. A texture too large
    // for one page fails here, since this storage has no neighbour to join.
    ZuGxTPage extra;
    extra.mipmapped = true;
    extra.ownsStorage = true;
    extra.texels = reinterpret_cast<uint16_t*>(new uint8_t[kZuTPageBytes + kZuTPageMipBytes]());
    ResetPage(extra);
    pages.push_back(std::move(extra));
    if (!small || !Place(pages.back(), w, h, true, x, y)) return false;
    *page = int32_t(pages.size() - 1);
    return true;
}

// The rectangle must match a recorded placement in all four values, so giving it back twice does
// nothing while records are kept. Freeing the last placement resets the page, which also breaks up
// a join.
void CZuGxTPageManager::Free(const ZuGxTPagePlacement& t) {
    if (t.page < 0 || size_t(t.page) >= pages.size()) return;
    ZuGxTPage& p = pages[size_t(t.page)];
    ZuGxRect16 r{t.u, t.v, t.width, t.height};
    if (maxTexturesPerPage) {
        auto it = std::find(p.placed.begin(), p.placed.end(), r);
        if (it == p.placed.end()) return;  // not placed here: nothing to give back
        const auto index = int32_t(it - p.placed.begin());
        p.placed.erase(it);
        // The last one takes the count down with the length; any other, to its position.
        p.inOrder = std::min(p.inOrder, index);
        p.needsCompaction = true;
        if (p.placed.empty()) {
            ResetPage(p);
            return;
        }
    }
    // Only neighbours sharing a whole edge merge, and the search restarts each time because the
    // grown rectangle may now fit one passed over before. Freeing {0, 0, 32, 32} takes in {32, 0,
    // 96, 32}, and the resulting 128 x 32 then takes in {0, 32, 128, 32}.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < p.freeRects.size(); ++i) {
            const ZuGxRect16 f = p.freeRects[i];
            if (f.x == r.x && f.w == r.w && (f.y + f.h == r.y || r.y + r.h == f.y)) {
                r = {r.x, std::min(r.y, f.y), r.w, uint16_t(r.h + f.h)};
            } else if (f.y == r.y && f.h == r.h && (f.x + f.w == r.x || r.x + r.w == f.x)) {
                r = {std::min(r.x, f.x), r.y, uint16_t(r.w + f.w), r.h};
            } else {
                continue;
            }
            p.freeRects.erase(p.freeRects.begin() + std::ptrdiff_t(i));
            merged = true;
            break;
        }
    }
    p.freeRects.push_back(r);
}

// The settings are read in the constructor, so a changed page or palette count takes effect only
// after the manager is destroyed and created again.
void ZuGxCreateTPageManager() {
    if (!g_zuGxTPages) g_zuGxTPages = new CZuGxTPageManager();
}
void ZuGxDestroyTPageManager() {
    CZuGxTPageManager* m = g_zuGxTPages;
    if (!m) return;
    delete m;  // still reachable, so its palettes find their buckets
    g_zuGxTPages = nullptr;
}

// The outputs are written only on success.
bool ZuGxTPageAlloc(uint32_t w, uint32_t h, bool mipmapped, int32_t* page, uint32_t* x, uint32_t* y) {
    return g_zuGxTPages && g_zuGxTPages->Alloc(w, h, mipmapped, page, x, y);
}
void ZuGxTPageFree(const ZuGxTPagePlacement& placement) {
    if (g_zuGxTPages) g_zuGxTPages->Free(placement);
}

namespace {
// Checks the whole rectangle, not the row, so a non-null row 0 means the rows below t.height are
// valid too.
uint16_t* PageRow(const ZuGxTPagePlacement& t, uint32_t row) {
    if (!g_zuGxTPages || t.page < 0 || size_t(t.page) >= g_zuGxTPages->pages.size()) return nullptr;
    const ZuGxTPage& p = g_zuGxTPages->pages[size_t(t.page)];
    if (t.u + t.width > p.width || t.v + t.height > p.height) return nullptr;
    return p.texels + size_t(t.v + row) * p.width + t.u;
}
}  // namespace

// The caller owns the array and frees it with delete[]. Rows are packed, t.width units each
// without the page's stride, which is the layout ZuGxTPageWriteTexels expects.
uint16_t* ZuGxTPageReadTexels(const ZuGxTPagePlacement& t) {
    if (!PageRow(t, 0)) return nullptr;
    auto* out = new uint16_t[size_t(t.width) * t.height];
    for (uint32_t r = 0; r < t.height; ++r) std::memcpy(out + size_t(r) * t.width, PageRow(t, r), t.width * 2u);
    return out;
}

// Writes level 0 only; mip levels built earlier keep their old contents.
void ZuGxTPageWriteTexels(const ZuGxTPagePlacement& t, const void* data) {
    if (!data || !PageRow(t, 0)) return;
    const auto* in = static_cast<const uint8_t*>(data);
    for (uint32_t r = 0; r < t.height; ++r) std::memcpy(PageRow(t, r), in + size_t(r) * t.width * 2, t.width * 2u);
}

}  // namespace zu
