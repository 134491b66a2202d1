/*
 * Turns names into hashes, makes objects from class-name hashes, and gives managed objects their
 * copying, naming, replacing and storing. Class records sit in one global array that
 * ZuClassFactoryInit must create first; until then additions are dropped and lookups answer null
 * or 0. CZuManagedList::Serialise ties the parts together: reading, it takes a class hash, has the
 * factory make the object and lets that object read its own bytes. The same functions write and
 * read, and the serialiser's global state says which is under way.
 */
#include "engine/core/objects/managed.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "api/k7q_hash.h"
#include "engine/core/api.h"
#include "engine/core/serial/serialise.h"
#include "engine/core/util/menu_item.h"

namespace zu {

uint32_t ZuStringHashContinue(const char* text, uint32_t h) { return k7q::Djb2FoldedContinue(h, text); }
uint32_t ZuStringHash(const char* text) { return k7q::Djb2Folded(text); }

namespace {
CZuArray<ZuClassRecord>* g_factory;
const ZuClassRecord* FindClass(uint32_t hash) {
    if (!g_factory) return nullptr;
    for (const ZuClassRecord& r : *g_factory)
        if (r.hash == hash) return &r;
    return nullptr;
}
}  // namespace

// A second call keeps the records and changes just the capacity; a capacity below the record count
// drops the records at the end.
void ZuClassFactoryInit(uint32_t capacity) {
    if (!g_factory) g_factory = new (malloc(sizeof(CZuArray<ZuClassRecord>))) CZuArray<ZuClassRecord>();
    g_factory->SetCapacity(capacity);
}
void ZuClassFactoryTerminate() {
    if (!g_factory) return;
    g_factory->~CZuArray<ZuClassRecord>();
    free(g_factory);
    g_factory = nullptr;
}
// Duplicates are not looked for: FindClass answers the earliest record, so a second one under the
// same hash takes effect once the first has been removed.
void ZuClassFactoryAdd(const char* className, ZuCreateFunction create, uint32_t size) {
    if (g_factory) g_factory->PushBack({ZuStringHash(className), create, size});
}
CZuManaged* ZuClassFactoryCreate(uint32_t hash) {
    const ZuClassRecord* r = FindClass(hash);
    return r ? r->create() : nullptr;
}
CZuManaged* ZuClassFactoryCreateByName(const char* className) {
    return ZuClassFactoryCreate(ZuStringHash(className));
}
uint32_t ZuClassFactoryGetSize(uint32_t hash) {
    const ZuClassRecord* r = FindClass(hash);
    return r ? r->size : 0;
}
void ZuClassFactoryRemove(uint32_t hash) {
    if (const ZuClassRecord* r = FindClass(hash)) {
        uint32_t i = uint32_t(r - g_factory->Data());
        g_factory->Erase(i, i + 1);
    }
}

void* CZuParseable::operator new(size_t size) {
    void* p = malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void CZuParseable::operator delete(void* p) { free(p); }

CZuManaged::CZuManaged(const CZuManaged& other) : CZuParseable() { *this = other; }
CZuManaged& CZuManaged::operator=(const CZuManaged& other) {
    if (this == &other) return *this;
    nameHash_ = other.nameHash_;
    // The block is copied because both destructors free their own. When malloc gives nothing, this
    // object ends with no block and size 0.
    void* copy = nullptr;
    if (other.aux_ && (copy = malloc(other.auxSize_))) std::memcpy(copy, other.aux_, other.auxSize_);
    SetAux(copy, copy ? other.auxSize_ : 0);
    return *this;
}
CZuManaged::~CZuManaged() { free(aux_); }

// Unlike assignment, this gives the block a fixed size whatever the source's: 10 source bytes
// become 10 bytes and 150 zeros, while 200 are cut to 160 with byte 159 set to 0, so the text ends
// inside the block.
void CZuManaged::CopyFrom(const CZuManaged& source) {
    if (this == &source) return;
    nameHash_ = source.nameHash_;
    char* text = nullptr;
    if (source.aux_ && (text = static_cast<char*>(malloc(kNameTextSize)))) {
        uint32_t n = source.auxSize_ < kNameTextSize ? source.auxSize_ : kNameTextSize;
        std::memcpy(text, source.aux_, n);
        if (n < kNameTextSize) std::memset(text + n, 0, kNameTextSize - n);
        text[kNameTextSize - 1] = 0;
    }
    SetAux(text, text ? kNameTextSize : 0);
}

void CZuManaged::SetAux(void* block, uint32_t size) {
    // Passing the block already held must not free it; then just the size changes.
    if (aux_ != block) free(aux_);
    aux_ = block;
    auxSize_ = size;
}

void CZuManaged::Serialise() {
    ZuSerialiseState& s = ZuSerialiseStateGet();
    // The resource list reader takes the name hash from the stream before the object exists and
    // presets it. Reading it here again would eat the next four bytes; clearing presetPending lets
    // one object use it.
    if (s.reading && s.presetPending) {
        s.presetPending = false;
        nameHash_ = s.presetHash;
        return;
    }
    ZuSerialiseUInt32(&nameHash_);
}

uint32_t CZuManaged::SetName(const char* name) { return nameHash_ = ZuStringHash(name); }

void CZuManaged::AddMenuItems(CZuMenu* menu) {
    if (menu) menu->Add(new CZuMenuItemString(menu, this, "Name", ""));
}

void CZuManaged::Replace(CZuManaged* other) {
    if (!other || other == this) return;
    // Past the null and self checks, other is used up whatever the outcome. Size 0 means its class
    // is not registered; then, as with differing classes, other is deleted and this object stays
    // as it was.
    uint32_t size = ZuClassFactoryGetSize(ZuStringHash(other->GetClassName()));
    if (size && std::strcmp(GetClassName(), other->GetClassName()) == 0) {
        // The other object's bytes become this one; its memory goes without its destructor.
        this->~CZuManaged();
        std::memcpy(static_cast<void*>(this), static_cast<void*>(other), size);
        free(other);
    } else {
        delete other;
    }
}

void CZuManagedRefCount::Replace(CZuManaged* other) {
    // The byte copy in the base brings over the other object's refCount too, but the holders
    // counted here still point at this address, so their count is put back.
    uint16_t count = refCount;
    CZuManaged::Replace(other);
    refCount = count;
}

CZuManaged* CZuManagedList::GetObjHashed(uint32_t hash) const {
    for (CZuManaged* o : *this)
        if (o && o->NameHash() == hash) return o;
    return nullptr;
}

void CZuManagedList::Delete() {
    for (CZuManaged* o : *this) delete o;
    SetSize(0);
}

void CZuManagedList::Resolve() {
    if (!ZuSerialiseIsReading()) return;
    for (CZuManaged* o : *this)
        if (o) o->Resolve();
}

bool CZuManagedList::Serialise() {
    uint32_t count = Size();
    ZuSerialiseUInt32(&count);
    bool reading = ZuSerialiseIsReading();
    if (reading) {
        // The stored count is not trusted: entries are appended as they are read, so a
        // count that the bytes cannot hold ends in a failed read, not a huge allocation.
        if (ZuSerialiseFailed()) return false;
        SetSize(0);
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!reading) {
            uint32_t hash = (*this)[i] ? ZuStringHash((*this)[i]->GetClassName()) : 0;
            ZuSerialiseUInt32(&hash);
            if ((*this)[i]) (*this)[i]->Serialise();
            continue;
        }
        uint32_t hash = 0;
        ZuSerialiseUInt32(&hash);
        // After a failed read the hash means nothing, so the factory is not asked and the branch
        // below ends the read; entries made earlier stay in the list.
        CZuManaged* o = ZuSerialiseFailed() ? nullptr : ZuClassFactoryCreate(hash);
        if (!o) {
            char text[512];
            int n = std::snprintf(text, sizeof(text),
                                  "Reading in binary CZuManagedList, but class factory does not "
                                  "recognise classname hash %#x. Starting from 0, this is entry %d in the list. ",
                                  hash, int(i));
            if (i > 0 && (*this)[i - 1] && n > 0 && size_t(n) < sizeof(text))
                std::snprintf(text + n, sizeof(text) - size_t(n), "Previous entry classname is %s.",
                              (*this)[i - 1]->GetClassName());
            k7qDebugErrorPrintf("%s", text);
            if (api::k7qDebugIsDebuggerPresent()) __builtin_trap();
            return false;
        }
        o->Serialise();
        // The list did not take the object, so it has to be deleted here.
        if (PushBack(o) == uint32_t(-1)) {
            delete o;
            ZuSerialiseSetFailed();
            return false;
        }
    }
    return true;
}

}  // namespace zu
