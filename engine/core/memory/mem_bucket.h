// Engine memory buckets: every engine allocation goes to the current bucket, every free to
// the bucket that holds the block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu {

// The interface of a memory source. Free, Realloc and Contains must be supplied; the queries are
// optional and answer -1 when a bucket does not support them.
class CZuMemBucket {
public:
    // Keeps the pointer and not a copy of the text, so the name must outlive the bucket.
    explicit CZuMemBucket(const char* name) : name_(name) {}
    virtual ~CZuMemBucket() = default;
    virtual void Free(void* p) = 0;
    // Also the way to allocate: a null p asks for a new block. Null is returned on failure.
    virtual void* Realloc(void* p, size_t size) = 0;
    // Frees are routed by this answer, so it must be true for any block the bucket has handed out.
    virtual bool Contains(const void* p) const = 0;
    virtual int32_t Reserved0() { return 0; }
    // A result above 0 limits how much ZuEngineRealloc copies when it moves a block.
    virtual int32_t GetBlockSize(const void* p) const { return -1; }
    virtual int32_t GetBlockStride() const { return -1; }
    virtual int32_t GetFree() const { return -1; }
    virtual int32_t GetUsed() const { return -1; }
    virtual int32_t GetLargestFreeBlock() const { return -1; }
    virtual int32_t Reserved1() { return -1; }
    virtual int32_t GetSize() const { return -1; }
    using BlockFunction = int32_t (*)(CZuMemBucket* bucket, void* block, void* user);
    virtual int32_t ForEachUsedBlock(BlockFunction function, void* user) { return -1; }

    const char* Name() const { return name_; }

    // Bucket objects themselves live on the platform heap.
    static void* operator new(size_t size);
    static void operator delete(void* p);
    // The class's own operator new hides the global placement form, so it is declared again for
    // buckets built inside a given block. The matching delete runs if the constructor throws and
    // has nothing to release.
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*, void*) {}

private:
    const char* name_;
};

class CZuMemBucketSystem : public CZuMemBucket {
public:
    CZuMemBucketSystem() : CZuMemBucket("System") {}
    void Free(void* p) override;
    void* Realloc(void* p, size_t size) override;
    // Claims any address, which makes this bucket the last resort of a search. It must be asked
    // after the others.
    bool Contains(const void*) const override { return true; }
    int32_t GetFree() const override;
    int32_t GetUsed() const override;
    int32_t GetLargestFreeBlock() const override;
    int32_t GetSize() const override;
};

// Holds a caller's memory range without owning it. Free and Realloc are still open, so it serves
// as a base only.
class CZuMemBucketBuffer : public CZuMemBucket {
public:
    CZuMemBucketBuffer(void* memory, size_t bytes, const char* name);
    bool Contains(const void* p) const override;
    int32_t GetSize() const override { return int32_t(words_ * 4); }

protected:
    uint8_t* start_;
    // Counted in units of 4 bytes.
    size_t words_;
};

// A buffer run by the boundary-tag heap allocator of the platform heaps.
class CZuMemBucketDLBuffer : public CZuMemBucketBuffer {
public:
    CZuMemBucketDLBuffer(void* memory, size_t bytes, const char* name);
    void Free(void* p) override;
    void* Realloc(void* p, size_t size) override;
    bool Contains(const void* p) const override;
    int32_t GetBlockSize(const void*) const override { return 0; }
    int32_t GetBlockStride() const override { return 0; }
    int32_t GetFree() const override;
    int32_t GetUsed() const override;
    int32_t GetLargestFreeBlock() const override;
    int32_t GetSize() const override { return int32_t(regionBytes_); }

private:
    void* heap_ = nullptr;  // the allocator state at the region start
    // Set even when the region is too small for a heap.
    size_t regionBytes_ = 0;
};

// Decides which bucket serves a request. Another implementation can be put in place with
// ZuMemorySelectorSet.
class CZuMemBucketSelector {
public:
    virtual ~CZuMemBucketSelector() = default;
    // Null is allowed here and from GetCurrent; the engine functions then use the default bucket.
    virtual CZuMemBucket* FindBucketOf(const void* p) = 0;
    virtual CZuMemBucket* GetCurrent() = 0;
    // Returning a different bucket makes ZuEngineRealloc move the block there. The default keeps
    // it where it is.
    virtual CZuMemBucket* ChooseForRealloc(CZuMemBucket* bucket, const void* p, size_t size) { return bucket; }
};

// One slot of the selector's table. A null bucket marks the slot as free.
struct ZuMemBucketRecord {
    void* memory;
    CZuMemBucket* bucket;
    int32_t parent;
    // Buckets registered under this one. Above 0, an address inside this bucket may belong to a
    // child instead.
    int32_t children;
    int32_t spare;
    // Longer names are cut to 19 characters and a terminator.
    char name[20];
};

// A table of buckets addressed by id, with the system bucket in slot 0. Selecting a bucket and
// registering one are separate steps and may come in either order.
class ZuMemorySelector : public CZuMemBucketSelector {
public:
    explicit ZuMemorySelector(uint32_t count);
    ~ZuMemorySelector() override;
    CZuMemBucket* FindBucketOf(const void* p) override;
    CZuMemBucket* GetCurrent() override { return current_; }

    // Places a bucket in slot id (id >= 2) under a parent; memory, when given, is the block
    // the bucket object was placed in. Answers false for a used or missing slot.
    bool Register(int32_t id, CZuMemBucket* bucket, int32_t parent, void* memory);
    void Destroy(int32_t id);
    void Set(int32_t id);
    int32_t CurrentId() const { return currentId_; }
    // The number of slots, whether filled or not.
    uint32_t Count() const { return count_; }
    // Negative ids and ids past the table give null, so callers need no range check of their own.
    ZuMemBucketRecord* Record(int32_t id) { return id >= 0 && uint32_t(id) < count_ ? &records_[id] : nullptr; }

    static void* operator new(size_t size);
    static void operator delete(void* p);

private:
    ZuMemBucketRecord* records_;
    uint32_t count_;
    CZuMemBucket** registered_;  // in registration order
    uint32_t registeredCount_ = 0;
    // Null while the selected slot is empty, although currentId_ still names it.
    CZuMemBucket* current_;
    int32_t currentId_ = 0;
};

void ZuMemManagerInit(uint32_t bucketCount);
void ZuMemManagerTerminate();
int32_t ZuMemBucketGetCurrent();
ZuMemorySelector* ZuMemBucketSet(int32_t id);
ZuMemorySelector* ZuMemManager();
CZuMemBucketSelector* ZuMemorySelectorGet();
void ZuMemorySelectorSet(CZuMemBucketSelector* selector);
void* ZuMemBucketRealloc(CZuMemBucket* bucket, void* p, size_t size);
void ZuMemBucketFree(CZuMemBucket* bucket, void* p);
void ZuMemBucketDestroy(int32_t id);
CZuMemBucket* ZuDefaultBucket();
void ZuEngineMemoryInstall();
void ZuEngineMemoryUninstall();

void* ZuEngineAlloc(size_t size);
void* ZuEngineRealloc(void* p, size_t size);
void ZuEngineFree(void* p);

// Switches the current bucket for a scope and restores the one before.
class ZuScopedBucket {
public:
    // The old id is saved before the switch. Nested scopes undo themselves in reverse order.
    // Without a manager the id reads as 0 and the switch does nothing.
    explicit ZuScopedBucket(int32_t id) : saved_(ZuMemBucketGetCurrent()) { ZuMemBucketSet(id); }
    ~ZuScopedBucket() { ZuMemBucketSet(saved_); }
    ZuScopedBucket(const ZuScopedBucket&) = delete;
    ZuScopedBucket& operator=(const ZuScopedBucket&) = delete;

private:
    int32_t saved_;
};

}  // namespace zu
