#include "framework/ostrel/src/common/lang/pool.h"

#include <cstring>
#include <new>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::lang {

void* frameworkAlloc(size_t size) {
    void* p = zu::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void frameworkFree(void* p) { zu::free(p); }

bool heapHasRoom(size_t size) {
    if (zu::api::k7qMemoryGetInt(K7Q_MEMORY_PROP_FLAGS) & K7Q_MEMORY_OS_DIRECT) return true;
    if (zu::api::k7qMemoryGetInt(K7Q_MEMORY_PROP_SIZE) <= 0) return true;
    const int32_t largest = zu::api::k7qMemoryGetInt(K7Q_MEMORY_PROP_LARGEST_FREE);
    return largest > 0 && size <= static_cast<size_t>(largest);
}

namespace {

// Links are copied bytewise: a block size that is a multiple of 4 but not of 8 leaves
// blocks only 4-aligned.
void* nextOf(void* block) {
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}
void setNext(void* block, void* next) { std::memcpy(block, &next, sizeof(next)); }

}  // namespace

FixedSizePool::FixedSizePool(int blockSize, int blocksPerChunk, int chunksUpFront) {
    int size = (blockSize + 3) & ~3;
    if (size < static_cast<int>(sizeof(void*))) size = sizeof(void*);
    blockSize_ = size;
    blocksPerChunk_ = blocksPerChunk < 2 ? 2 : blocksPerChunk;
    tableSize_ = chunksUpFront < 1 ? 1 : chunksUpFront;
    chunks_ = static_cast<void**>(frameworkAlloc(sizeof(void*) * tableSize_));
    for (int i = 0; i < tableSize_; ++i) chunks_[i] = makeChunk();
    currentFirst_ = chunks_[0];
    freeBlocks_ = blocksPerChunk_ * tableSize_;
}

void* FixedSizePool::makeChunk() {
    return frameworkAlloc(static_cast<size_t>(blockSize_) * blocksPerChunk_);
}

// The blocks a chunk has not handed out yet follow one another in address order after the
// last one it did: they are taken in that order without being linked first, so that neither
// linking a whole chunk nor reading a fresh block's link brings memory into the cache before
// the block is used. The free list holds the blocks that came back; they go first, as when the
// chunk's blocks were linked behind them.
void* FixedSizePool::allocate() {
    void* block = freeHead_;
    if (block) {
        freeHead_ = nextOf(block);
    } else {
        if (carved_ == blocksPerChunk_) {
            if (++current_ >= tableSize_) {
                int grow = tableSize_ / 2 < 1 ? 1 : tableSize_ / 2;
                auto** table = static_cast<void**>(frameworkAlloc(sizeof(void*) * (tableSize_ + grow)));
                std::memcpy(table, chunks_, sizeof(void*) * tableSize_);
                for (int i = tableSize_; i < tableSize_ + grow; ++i) table[i] = makeChunk();
                frameworkFree(chunks_);
                chunks_ = table;
                tableSize_ += grow;
                freeBlocks_ += grow * blocksPerChunk_;
            }
            currentFirst_ = chunks_[current_];
            carved_ = 0;
        }
        block = static_cast<unsigned char*>(currentFirst_) + static_cast<size_t>(carved_++) * blockSize_;
    }
    ++inUse_;
    --freeBlocks_;
    ++allocations_;
    return block;
}

void FixedSizePool::free(void* block) {
    if (!block) return;
    setNext(block, freeHead_);
    freeHead_ = block;
    --inUse_;
    ++freeBlocks_;
    ++frees_;
}

void FixedSizePool::destroy() {
    for (int i = 0; i < tableSize_; ++i) frameworkFree(chunks_[i]);
    frameworkFree(chunks_);
    chunks_ = nullptr;
    current_ = tableSize_ = blockSize_ = blocksPerChunk_ = carved_ = 0;
    currentFirst_ = freeHead_ = nullptr;
    inUse_ = freeBlocks_ = allocations_ = frees_ = 0;
}

namespace {

class PoolItem final : public DExitDeleterItemBase {
public:
    explicit PoolItem(FixedSizePool** variable) : variable_(variable) {}
    ~PoolItem() override {
        if (FixedSizePool* pool = *variable_) {
            pool->~FixedSizePool();
            frameworkFree(pool);
            *variable_ = nullptr;
        }
    }
    static void* operator new(size_t size) { return frameworkAlloc(size); }
    static void operator delete(void* p) { frameworkFree(p); }

private:
    FixedSizePool** variable_;
};

DRunHolderBase* g_runHolders = nullptr;

void endFrameworkRun() { DExitDeleter::instance().endRun(); }

}  // namespace

DRunHolderBase::DRunHolderBase() : next_(g_runHolders) { g_runHolders = this; }

void DRunHolderBase::forgetAll() {
    for (DRunHolderBase* h = g_runHolders; h; h = h->next_) h->forget();
}

DExitDeleter& DExitDeleter::instance() {
    // Never destroyed: pools outlive every static of the module.
    alignas(DExitDeleter) static unsigned char storage[sizeof(DExitDeleter)];
    static DExitDeleter* deleter = new (storage) DExitDeleter();
    return *deleter;
}

DExitDeleter::~DExitDeleter() {
    // A deleter that never ran its pass leaves its items to the heap below it.
    frameworkFree(items_);
}

void DExitDeleter::checkAccepting() const {
    if (deleting_ || deleted_) throwException(DIllegalStateException);
}

void DExitDeleter::registerPool(FixedSizePool** variable) {
    if (!variable || !*variable) throwException(DNullPointerException);
    checkAccepting();
    registerItem(new PoolItem(variable));
}

void DExitDeleter::registerItem(DExitDeleterItemBase* item) {
    if (!item) throwException(DNullPointerException);
    if (deleting_ || deleted_) {
        delete item;
        throwException(DIllegalStateException);
    }
    if (count_ == capacity_) {
        int capacity = capacity_ ? capacity_ * 2 : 16;
        auto** items = static_cast<DExitDeleterItemBase**>(frameworkAlloc(sizeof(void*) * capacity));
        if (count_) std::memcpy(items, items_, sizeof(void*) * count_);
        frameworkFree(items_);
        items_ = items;
        capacity_ = capacity;
    }
    items_[count_++] = item;
    if (this == &instance()) joinRun();
}

void DExitDeleter::joinRun() {
    // The C layer's table is asked, not remembered: a detached run dropped it.
    if (!zu::CrtAtExitListed(&endFrameworkRun)) zu::atexit(&endFrameworkRun);
}

void DExitDeleter::deleteAll() {
    deleting_ = true;
    for (int i = 0; i < count_; ++i) delete items_[i];
    count_ = 0;
    deleted_ = true;
}

void DExitDeleter::endRun() {
    if (!deleted_) deleteAll();
    if (this == &instance()) DRunHolderBase::forgetAll();
    frameworkFree(items_);
    items_ = nullptr;
    capacity_ = 0;
    deleting_ = deleted_ = false;
}

FixedSizePool& lazyPool(FixedSizePool*& variable, int blockSize, int blocksPerChunk, int chunksUpFront,
                        DExitDeleter& deleter) {
    if (!variable) {
        void* memory = frameworkAlloc(sizeof(FixedSizePool));
        variable = new (memory) FixedSizePool(blockSize, blocksPerChunk, chunksUpFront);
        try {
            deleter.registerPool(&variable);
        } catch (...) {
            variable->~FixedSizePool();
            frameworkFree(variable);
            variable = nullptr;
            throw;
        }
    }
    return *variable;
}

}  // namespace qmt::lang
