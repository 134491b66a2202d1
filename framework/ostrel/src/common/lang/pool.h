// Memory of the framework: the heap of the module's C library layer, and fixed-size block
// pools for the small objects made by the thousand (strings, string buffers, enumerators).
// Pools are made on first use and registered with the exit deleter, which frees them all
// in one pass at shutdown; after that pass no pool can be made again in the same run. A run
// is the module C layer's: its end frees what the pass did not and lets the next run make
// pools again, while the heaps beneath them still exist.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qmt::lang {

// The framework's heap; frameworkAlloc throws std::bad_alloc when the heap is exhausted.
void* frameworkAlloc(size_t size);
void frameworkFree(void* p);
// Whether the heap can give one block of this size now. A block the heap cannot give sounds
// its out-of-memory alarm (a report, or the launcher's end), so whoever can give up quietly
// instead asks first. The OS heap, and a heap that tells no size, set no bound.
bool heapHasRoom(size_t size);

class FixedSizePool {
public:
    // The block size is raised to a multiple of 4 (and to at least one pointer); a chunk
    // holds at least 2 blocks.
    FixedSizePool(int blockSize, int blocksPerChunk, int chunksUpFront);
    ~FixedSizePool() { destroy(); }
    FixedSizePool(const FixedSizePool&) = delete;
    FixedSizePool& operator=(const FixedSizePool&) = delete;

    void* allocate();
    void free(void* block);
    // Frees every chunk; the pool is empty and unusable afterwards.
    void destroy();

    int blockSize() const { return blockSize_; }
    int blocksPerChunk() const { return blocksPerChunk_; }
    int chunkCount() const { return tableSize_; }
    int blocksInUse() const { return inUse_; }
    int freeBlocks() const { return freeBlocks_; }
    int allocations() const { return allocations_; }
    int frees() const { return frees_; }

private:
    void* makeChunk();

    void** chunks_ = nullptr;
    int current_ = 0;
    int tableSize_ = 0;
    int blockSize_ = 0;
    int blocksPerChunk_ = 0;
    void* currentFirst_ = nullptr;
    // Blocks of the current chunk handed out from its untouched part, in address order.
    int carved_ = 0;
    void* freeHead_ = nullptr;
    int inUse_ = 0;
    int freeBlocks_ = 0;
    int allocations_ = 0;
    int frees_ = 0;
};

class DExitDeleterItemBase {
public:
    virtual ~DExitDeleterItemBase() = default;
};

class DExitDeleter {
public:
    // The framework's deleter, run by the application bridge's shutdown.
    static DExitDeleter& instance();

    DExitDeleter() = default;
    ~DExitDeleter();
    DExitDeleter(const DExitDeleter&) = delete;
    DExitDeleter& operator=(const DExitDeleter&) = delete;

    // Registers the variable that holds a pool; the pass destroys the pool and nulls the
    // variable. DNullPointerException for a null variable or an empty one,
    // DIllegalStateException once the pass has begun.
    void registerPool(FixedSizePool** variable);
    // Registers the marker block of the CRC-32 globals; the pass releases them, frees the
    // block and nulls the variable. The same refusals.
    void registerCrc32Deleter(void** marker);
    // Takes ownership of an item (deleted in the pass); the same refusals.
    void registerItem(DExitDeleterItemBase* item);
    // Deletes every item in registration order.
    void deleteAll();
    // Has the end of the C layer's run end the framework's run (once a run; the first
    // registration does it too).
    void joinRun();
    // The end of the run: the pass when it has not run, the run holders emptied (by the
    // framework's deleter), and registrations accepted again.
    void endRun();

    bool deleting() const { return deleting_; }
    bool deleted() const { return deleted_; }
    int itemCount() const { return count_; }

private:
    void checkAccepting() const;

    DExitDeleterItemBase** items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    bool deleting_ = false;
    bool deleted_ = false;
};

// A static that holds framework objects living in the run's heaps. Holders are chained at
// static construction (nothing is allocated then) and emptied without releasing their
// objects when the run ends: the heaps go with the run, and a release would touch them.
class DRunHolderBase {
public:
    DRunHolderBase(const DRunHolderBase&) = delete;
    DRunHolderBase& operator=(const DRunHolderBase&) = delete;
    static void forgetAll();

protected:
    DRunHolderBase();
    ~DRunHolderBase() = default;
    virtual void forget() = 0;

private:
    DRunHolderBase* next_;
};

// A pool made on first use with the given parameters and registered with the framework's
// exit deleter. When the deleter refuses (after shutdown) the pool is dropped again and the
// refusal raised, so that every later attempt fails the same way.
FixedSizePool& lazyPool(FixedSizePool*& variable, int blockSize, int blocksPerChunk, int chunksUpFront,
                        DExitDeleter& deleter);
// With the framework's deleter: a pool already made is answered at once.
inline FixedSizePool& lazyPool(FixedSizePool*& variable, int blockSize, int blocksPerChunk, int chunksUpFront) {
    return variable ? *variable : lazyPool(variable, blockSize, blocksPerChunk, chunksUpFront, DExitDeleter::instance());
}

}  // namespace qmt::lang
