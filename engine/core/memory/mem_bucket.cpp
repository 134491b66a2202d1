/*
 * Sends engine allocations to one of several memory buckets, with the platform heap as the bucket
 * behind them all. ZuMemManagerInit must come first: it hands the engine functions to the C
 * runtime layer and makes the selector that holds the bucket table. An allocation then goes to the
 * selector's current bucket, while a resize or free looks up the owner by address. With no
 * selector active, allocations fall back to the default bucket and frees go straight to the
 * platform. The selector pointers and the default bucket are globals shared by all these
 * functions, and nothing here locks them.
 */
#include "engine/core/memory/mem_bucket.h"

#include <cstring>
#include <new>

#include "common/memory/mem_heap.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"

namespace zu {

namespace {
CZuMemBucketSystem g_system;
// Set while the engine functions are installed and null otherwise.
CZuMemBucket* g_default;
ZuMemorySelector* g_manager;           // made by ZuMemManagerInit
CZuMemBucketSelector* g_active;        // what the engine memory functions ask

// Takes memory straight from the platform, so the tables and bucket objects do not depend on the
// buckets they manage. It throws because a plain operator new must not return null.
void* PlatformAlloc(size_t size) {
    void* p = api::k7qReallocBase(nullptr, size);
    if (!p) throw std::bad_alloc();
    return p;
}
k7q::MemHeap* HeapOf(void* h) { return static_cast<k7q::MemHeap*>(h); }
}  // namespace

void* CZuMemBucket::operator new(size_t size) { return PlatformAlloc(size); }
void CZuMemBucket::operator delete(void* p) { api::k7qFreeBase(p); }
void* ZuMemorySelector::operator new(size_t size) { return PlatformAlloc(size); }
void ZuMemorySelector::operator delete(void* p) { api::k7qFreeBase(p); }

void CZuMemBucketSystem::Free(void* p) { api::k7qFreeBase(p); }
void* CZuMemBucketSystem::Realloc(void* p, size_t size) { return api::k7qReallocBase(p, size); }
int32_t CZuMemBucketSystem::GetFree() const { return api::k7qMemoryGetInt(K7Q_MEMORY_PROP_FREE); }
int32_t CZuMemBucketSystem::GetUsed() const { return api::k7qMemoryGetInt(K7Q_MEMORY_PROP_USED); }
int32_t CZuMemBucketSystem::GetLargestFreeBlock() const { return api::k7qMemoryGetInt(K7Q_MEMORY_PROP_LARGEST_FREE); }
int32_t CZuMemBucketSystem::GetSize() const { return api::k7qMemoryGetInt(K7Q_MEMORY_PROP_SIZE); }

// Rounds the start up to 4 bytes and counts the whole words left: 10 bytes at 0x1001 start at
// 0x1004 with one word. Too small a block leaves no words, and Contains then answers false
// throughout.
CZuMemBucketBuffer::CZuMemBucketBuffer(void* memory, size_t bytes, const char* name) : CZuMemBucket(name) {
    auto at = reinterpret_cast<uintptr_t>(memory);
    uintptr_t start = (at + 3) & ~uintptr_t(3);
    start_ = reinterpret_cast<uint8_t*>(start);
    words_ = bytes > start - at ? (bytes - (start - at)) / 4 : 0;
}
bool CZuMemBucketBuffer::Contains(const void* p) const {
    auto* b = static_cast<const uint8_t*>(p);
    return b >= start_ && b < start_ + words_ * 4;
}

CZuMemBucketDLBuffer::CZuMemBucketDLBuffer(void* memory, size_t bytes, const char* name)
    : CZuMemBucketBuffer(memory, bytes, name) {
    // The allocator wants its state and blocks aligned; what that costs comes off the region.
    auto at = reinterpret_cast<uintptr_t>(start_);
    uintptr_t aligned = (at + k7q::kHeapAlign - 1) & ~uintptr_t(k7q::kHeapAlign - 1);
    size_t total = words_ * 4;
    size_t lost = aligned - at;
    // Measured before the alignment loss and the header come off, so GetSize reports more than can
    // be allocated.
    regionBytes_ = (total & ~size_t(7));
    // Rounded up so that the blocks behind the header start aligned too.
    size_t header = (k7q::kMemHeapHeader + k7q::kHeapAlign - 1) & ~(k7q::kHeapAlign - 1);
    // Too small a region leaves heap_ null. The bucket then holds no address, allocates nothing
    // and reports no free or used bytes.
    if (total < lost + header + 64) return;
    auto* base = reinterpret_cast<uint8_t*>(aligned);
    size_t region = (total - lost - header) & ~(k7q::kHeapAlign - 1);
    heap_ = k7q::MemHeapInit(base, base + header, region);
}
void CZuMemBucketDLBuffer::Free(void* p) {
    if (heap_) k7q::MemHeapFree(HeapOf(heap_), p);
}
void* CZuMemBucketDLBuffer::Realloc(void* p, size_t size) {
    if (!heap_) return nullptr;
    // A null block means a new allocation, as with the standard realloc.
    return p ? k7q::MemHeapRealloc(HeapOf(heap_), p, size) : k7q::MemHeapAlloc(HeapOf(heap_), size);
}
bool CZuMemBucketDLBuffer::Contains(const void* p) const {
    return heap_ && k7q::MemHeapContains(HeapOf(heap_), p);
}
int32_t CZuMemBucketDLBuffer::GetFree() const {
    if (!heap_) return 0;
    return int32_t(k7q::MemHeapRegionSize(HeapOf(heap_)) - k7q::MemHeapUsed(HeapOf(heap_)));
}
int32_t CZuMemBucketDLBuffer::GetUsed() const {
    if (!heap_) return 0;
    size_t used = k7q::MemHeapUsed(HeapOf(heap_));
    // A used figure of exactly 4 is reported as 0 here, while GetFree still subtracts it.
    return used == 4 ? 0 : int32_t(used);
}
int32_t CZuMemBucketDLBuffer::GetLargestFreeBlock() const {
    if (!heap_) return 0;
    return int32_t(k7q::MemHeapLargestFree(HeapOf(heap_)));
}

// A count of 0 is raised to 1, since slot 0 must exist for the system bucket.
ZuMemorySelector::ZuMemorySelector(uint32_t count) : count_(count ? count : 1) {
    records_ = static_cast<ZuMemBucketRecord*>(PlatformAlloc(sizeof(ZuMemBucketRecord) * count_));
    std::memset(records_, 0, sizeof(ZuMemBucketRecord) * count_);
    // One pointer per slot is enough, because a slot holds at most one bucket at a time.
    registered_ = static_cast<CZuMemBucket**>(PlatformAlloc(sizeof(CZuMemBucket*) * count_));
    records_[0].bucket = &g_system;
    strlcpy(records_[0].name, g_system.Name(), sizeof(records_[0].name));
    // The system bucket claims every address, so it has to stand first in a list that is searched
    // from the back.
    registered_[registeredCount_++] = &g_system;
    current_ = &g_system;
}
// Releases the two tables but not the buckets; ZuMemManagerTerminate destroys those beforehand.
ZuMemorySelector::~ZuMemorySelector() {
    api::k7qFreeBase(registered_);
    api::k7qFreeBase(records_);
}

// Finds the innermost bucket holding an address. A child's memory may lie inside its parent's, so
// both would claim it. The current bucket is therefore tried first only when it has no children,
// and the list is searched newest first: with System, A and B inside A, the order is B, A, System.
CZuMemBucket* ZuMemorySelector::FindBucketOf(const void* p) {
    if (current_ && records_[currentId_].children == 0 && current_->Contains(p)) return current_;
    for (uint32_t i = registeredCount_; i-- > 0;)
        if (registered_[i]->Contains(p)) return registered_[i];
    return nullptr;
}

bool ZuMemorySelector::Register(int32_t id, CZuMemBucket* bucket, int32_t parent, void* memory) {
    ZuMemBucketRecord* r = Record(id);
    // Ids 0 and 1 cannot be registered, and the parent must be there before its child, which keeps
    // children later in the list.
    if (!r || id < 2 || r->bucket || !bucket || !Record(parent) || !Record(parent)->bucket) return false;
    r->bucket = bucket;
    r->memory = memory;
    r->parent = parent;
    strlcpy(r->name, bucket->Name() ? bucket->Name() : "", sizeof(r->name));
    ++records_[parent].children;
    registered_[registeredCount_++] = bucket;
    // Set can select a slot while it is still empty; the bucket becomes current as soon as it
    // arrives.
    if (id == currentId_) current_ = bucket;
    return true;
}

void ZuMemorySelector::Destroy(int32_t id) {
    ZuMemBucketRecord* r = Record(id);
    if (!r || !r->bucket || id == 0) return;
    CZuMemBucket* b = r->bucket;
    for (uint32_t i = 0; i < registeredCount_; ++i)
        if (registered_[i] == b) {
            // The gap is closed without reordering, as FindBucketOf relies on registration order.
            std::memmove(registered_ + i, registered_ + i + 1, (registeredCount_ - i - 1) * sizeof(*registered_));
            --registeredCount_;
            break;
        }
    CZuMemBucket* parent = records_[r->parent].bucket;
    // The bucket object was placed at the start of a block of its parent, so it is destroyed by
    // hand and the block goes back to the parent.
    if (r->memory == b && parent && parent->Contains(r->memory)) {
        b->~CZuMemBucket();
        parent->Free(r->memory);
    } else {
        delete b;
        free(r->memory);
    }
    // Once the count is 0 again, FindBucketOf may take its short cut for the parent.
    if (records_[r->parent].children > 0) --records_[r->parent].children;
    r->bucket = nullptr;
    r->memory = nullptr;
    if (current_ == b) current_ = nullptr;
}

// The id is kept even if its slot is empty or out of range. Then there is no current bucket and
// new allocations use the default one. Id 1 prints a message but is still set.
void ZuMemorySelector::Set(int32_t id) {
    if (id == 1)
        k7qDebugErrorPrintf("Can never set bucket 1 in release builds - it represents the system debug heap");
    currentId_ = id;
    ZuMemBucketRecord* r = Record(id);
    current_ = r ? r->bucket : nullptr;
}

void ZuEngineMemoryInstall() {
    // Set before the functions are installed, because they need a default bucket as long as no
    // selector exists.
    g_default = &g_system;
    static constexpr MemoryFunctions kEngine{ZuEngineAlloc, ZuEngineRealloc, ZuEngineFree};
    crt_set_memory_functions(&kEngine);
}
void ZuEngineMemoryUninstall() {
    crt_set_memory_functions(nullptr);
    g_default = nullptr;
}

void ZuMemManagerInit(uint32_t bucketCount) {
    ZuEngineMemoryInstall();
    g_manager = new ZuMemorySelector(bucketCount);
    g_active = g_manager;
}

void ZuMemManagerTerminate() {
    if (!g_manager) return;
    // Makes the system bucket current, so none of the buckets about to be destroyed is.
    g_manager->Set(0);
    for (uint32_t id = 2; id < g_manager->Count(); ++id) g_manager->Destroy(int32_t(id));
    ZuMemorySelector* m = g_manager;
    // Both globals are cleared before the delete, so no call can reach the selector while it goes
    // away. A selector installed by someone else stays active.
    g_manager = nullptr;
    if (g_active == m) g_active = nullptr;
    delete m;
    ZuEngineMemoryUninstall();
}

int32_t ZuMemBucketGetCurrent() { return g_manager ? g_manager->CurrentId() : 0; }
ZuMemorySelector* ZuMemBucketSet(int32_t id) {
    if (g_manager) g_manager->Set(id);
    return g_manager;
}
ZuMemorySelector* ZuMemManager() { return g_manager; }
CZuMemBucketSelector* ZuMemorySelectorGet() { return g_active; }
// Null puts the manager's own selector back.
void ZuMemorySelectorSet(CZuMemBucketSelector* selector) { g_active = selector ? selector : g_manager; }
CZuMemBucket* ZuDefaultBucket() { return g_default; }
void ZuMemBucketDestroy(int32_t id) {
    if (g_manager) g_manager->Destroy(id);
}

// A missing bucket gives null silently; a failed request also prints the bucket's name and free
// figures.
void* ZuMemBucketRealloc(CZuMemBucket* bucket, void* p, size_t size) {
    if (!bucket) return nullptr;
    void* r = bucket->Realloc(p, size);
    if (!r)
        k7qDebugErrorPrintf("Bucket '%s' out of memory. Allocating %d bytes but only %d available (%d LFB)",
                            bucket->Name(), int(size), bucket->GetFree(), bucket->GetLargestFreeBlock());
    return r;
}
void ZuMemBucketFree(CZuMemBucket* bucket, void* p) {
    if (bucket) bucket->Free(p);
}

void* ZuEngineAlloc(size_t size) {
    return g_active ? ZuEngineRealloc(nullptr, size) : ZuMemBucketRealloc(g_default, nullptr, size);
}

// Resizes a block in the bucket that owns it, or moves it when the selector names another. A null
// block is a new allocation from the current bucket.
void* ZuEngineRealloc(void* p, size_t size) {
    if (!g_active) return ZuMemBucketRealloc(g_default, p, size);
    CZuMemBucket* bucket = p ? g_active->FindBucketOf(p) : g_active->GetCurrent();
    if (!bucket) bucket = g_default;
    if (!bucket) return nullptr;
    if (p) {
        CZuMemBucket* target = g_active->ChooseForRealloc(bucket, p, size);
        if (target && target != bucket) {
            void* moved = ZuMemBucketRealloc(target, nullptr, size);
            // The old block has not been touched yet, so after a failed move the caller still owns
            // it.
            if (!moved) return nullptr;
            int32_t old = bucket->GetBlockSize(p);
            // A known old size limits the copy when growing: 64 to 256 bytes copies 64, while 256
            // to 64 also copies 64.
            size_t n = old > 0 && size_t(old) < size ? size_t(old) : size;
            std::memcpy(moved, p, n);
            ZuMemBucketFree(bucket, p);
            return moved;
        }
    }
    return ZuMemBucketRealloc(bucket, p, size);
}

void ZuEngineFree(void* p) {
    if (!p) return;
    if (!g_active) {
        // Needs no default bucket, so blocks of the platform heap can still be freed after
        // ZuEngineMemoryUninstall.
        api::k7qFreeBase(p);
        return;
    }
    CZuMemBucket* bucket = g_active->FindBucketOf(p);
    ZuMemBucketFree(bucket ? bucket : g_default, p);
}

}  // namespace zu
