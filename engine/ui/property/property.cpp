/*
 * Keeps named, typed values in sets ordered by name hash, looks them up through a chain of parent
 * sets, and saves and loads them. A start-counted registry maps the hash of a type name to a
 * create function; loading a record depends on it, so ZuPropertyInit and the registration of a
 * type must come before any set using that type is read. Loading takes two steps: Serialise stores
 * a parent reference as a hash, and Resolve later turns it into a pointer. Read errors travel
 * through the serialiser's failed state, which is checked before a value just read is relied on.
 */
#include "engine/ui/property/property.h"

#include <cstdlib>

#include "engine/core/crt/crt.h"
#include "engine/core/memory/mem_bucket.h"
#include "engine/core/objects/zu_array.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/util/file_search.h"

namespace zu {

namespace {
// A negative index means no bucket: the scopes below then leave the current bucket as it is.
int32_t g_propertyBucket = -1;
int32_t g_elementBucket = -1;

struct TypeRecord {
    uint32_t hash;
    ZuPropertyCreate create;
};
// Null outside the span between the first ZuPropertyInit and the last ZuPropertyTerminate;
// registering and creating by type test for that.
CZuArray<TypeRecord>* g_registry = nullptr;
int32_t g_startCount = 0;

void* BucketAlloc(size_t size) {
    // The scope must outlive the malloc call, and its destructor puts the previous bucket back on
    // return.
    CZuUIPropertyBucketScope scope;
    return malloc(size);
}
}  // namespace

int32_t ZuUIGetPropertyMemBucket() { return g_propertyBucket; }
int32_t ZuUIGetElementMemBucket() { return g_elementBucket; }

// The current bucket is saved even when no switch follows. Scopes can nest, because each one
// restores what it found, so they must end in reverse order, as local variables do.
CZuUIPropertyBucketScope::CZuUIPropertyBucketScope() : saved_(ZuMemBucketGetCurrent()) {
    if (g_propertyBucket >= 0) ZuMemBucketSet(g_propertyBucket);
}
CZuUIPropertyBucketScope::~CZuUIPropertyBucketScope() {
    if (g_propertyBucket >= 0) ZuMemBucketSet(saved_);
}
CZuUIElementBucketScope::CZuUIElementBucketScope() : saved_(ZuMemBucketGetCurrent()) {
    if (g_elementBucket >= 0) ZuMemBucketSet(g_elementBucket);
}
CZuUIElementBucketScope::~CZuUIElementBucketScope() {
    if (g_elementBucket >= 0) ZuMemBucketSet(saved_);
}

void* CZuPropertyBase::operator new(size_t size) { return BucketAlloc(size); }
void CZuPropertyBase::operator delete(void* p) { free(p); }
void* CZuPropertyDefine::operator new(size_t size) { return BucketAlloc(size); }
void CZuPropertyDefine::operator delete(void* p) { free(p); }
void* CZuPropertySet::operator new(size_t size) { return BucketAlloc(size); }
void CZuPropertySet::operator delete(void* p) { free(p); }

// --- shared strings

CZuPropertyString& CZuPropertyString::operator=(const CZuPropertyString& o) {
    // The new record gains its reference before the old one is released. On self-assignment with
    // one reference the count goes 1, 2, 1; the other order would free the record while it is
    // still needed.
    if (o.rec_) ++o.rec_->refs;
    Release();
    rec_ = o.rec_;
    return *this;
}

void CZuPropertyString::Release() {
    // The last holder frees the text and the record, which are two separate allocations. The
    // pointer is cleared in every case, so a second Release does nothing.
    if (rec_ && --rec_->refs == 0) {
        free(rec_->text);
        free(rec_);
    }
    rec_ = nullptr;
}

void CZuPropertyString::Assign(const char* text) {
    Release();
    // Null and empty text are both kept as a null record, so an empty string costs no allocation.
    if (!text || !*text) return;
    size_t n = std::strlen(text) + 1;
    CZuUIPropertyBucketScope scope;
    rec_ = static_cast<Record*>(malloc(sizeof(Record)));
    rec_->text = static_cast<char*>(malloc(n));
    std::memcpy(rec_->text, text, n);
    rec_->refs = 1;
}

bool CZuPropertyString::operator==(const CZuPropertyString& o) const {
    // Strings sharing a record are equal without a comparison; separate records are compared by
    // their text.
    return rec_ == o.rec_ || std::strcmp(Text(), o.Text()) == 0;
}

void CZuPropertyString::Serialise() {
    if (!ZuSerialiseIsReading()) {
        // The stored length counts the terminator: "abc" is written as 4 and an empty string as 1,
        // which is why the reader rejects anything below 1.
        int32_t length = int32_t(std::strlen(Text()) + 1);
        ZuSerialiseInt32(&length);
        ZuSerialiseChar(const_cast<char*>(Text()), uint32_t(length), 8, 1);
        return;
    }
    Release();
    int32_t length = 0;
    ZuSerialiseInt32(&length);
    if (ZuSerialiseFailed()) return;
    if (length < 1) {
        ZuSerialiseSetFailed();
        return;
    }
    // The stored length is not trusted: the buffer grows only with bytes actually read.
    constexpr uint32_t kChunk = 256;
    char* text = nullptr;
    uint32_t have = 0;
    // Reads in steps of at most 256 bytes: a length of 600 takes 256, 256 and 88. A length far
    // larger than the data fails after a few small steps instead of causing one huge allocation.
    while (have < uint32_t(length)) {
        uint32_t n = uint32_t(length) - have < kChunk ? uint32_t(length) - have : kChunk;
        char* grown;
        {
            // The scope covers only the realloc, so the read that follows runs under the caller's
            // bucket.
            CZuUIPropertyBucketScope scope;
            grown = static_cast<char*>(realloc(text, have + n));
        }
        text = grown;
        ZuSerialiseChar(text + have, n, 8, 1);
        if (ZuSerialiseFailed()) break;
        have += n;
    }
    // The failure test must come first, since after a broken read the buffer may be shorter than
    // the length. The last byte is then known to be a terminator before strlen runs, and the
    // strlen comparison rejects text with a zero byte inside it.
    if (ZuSerialiseFailed() || text[length - 1] != '\0' || std::strlen(text) != size_t(length - 1)) {
        free(text);
        ZuSerialiseSetFailed();
        return;
    }
    // Only the terminator was stored, so the record stays null, the same form Assign gives an
    // empty string.
    if (length == 1) {
        free(text);
        return;
    }
    CZuUIPropertyBucketScope scope;
    rec_ = static_cast<Record*>(malloc(sizeof(Record)));
    rec_->text = text;
    rec_->refs = 1;
}

// Returns true only for a count that was read without failure and is not negative; a negative one
// also marks the whole read as failed.
bool ZuSerialiseCount(int32_t* count) {
    ZuSerialiseInt32(count);
    if (ZuSerialiseFailed()) return false;
    if (*count >= 0) return true;
    ZuSerialiseSetFailed();
    return false;
}

void ZuSerialisePointer(CZuManaged** object, uint32_t* hash) {
    if (!ZuSerialiseIsReading()) {
        // A reference that is not yet resolved has no object, so its pending hash is written
        // instead and survives a save made before Resolve. Reading fills only the hash and leaves
        // the pointer null.
        uint32_t stored = *object ? (*object)->NameHash() : *hash;
        ZuSerialiseUInt32(&stored);
        return;
    }
    *object = nullptr;
    *hash = 0;
    ZuSerialiseUInt32(hash);
}

CZuManaged* ZuPropertyResolveHash(uint32_t hash, const char* className) {
    CZuResManager* rm = ZuResManager();
    // A hash of 0 stands for no reference. The lookup goes through the current group when there is
    // one, otherwise through the manager.
    if (!hash || !rm) return nullptr;
    if (rm->current) return rm->current->GetResHashed(hash, ZuStringHash(className), 0x2, true);
    return rm->GetResHashed(hash, className, 0x2);
}

bool ZuPropertyIsGeneralPointer(uint32_t typeHash) {
    static const uint32_t resource = ZuStringHash("CZuResource*"), managed = ZuStringHash("CZuManaged*");
    return typeHash == resource || typeHash == managed;
}

// Returns the caller's buffer so the call can be used inside an expression. A name that does not
// fit is cut off, and would then hash to a different type.
const char* ZuPropertyListName(char* buffer, size_t size, const char* element) {
    strlcpy(buffer, "CZuPropertyList<", size);
    strlcat(buffer, element, size);
    strlcat(buffer, ">", size);
    return buffer;
}

void ZuSerialiseEnum(uint32_t* v) {
    uint32_t version = ZuSerialiseGetVersion();
    // Versions from 1 up to but not including 0x30405 hold the value in 16 bits; version 0 takes
    // the 32-bit form. On the narrow path the upper 16 bits of the value are dropped in both
    // directions.
    if (version != 0 && version < 0x30405) {
        uint16_t narrow = uint16_t(*v);
        ZuSerialiseUInt16(&narrow);
        *v = narrow;
    } else {
        ZuSerialiseUInt32(v);
    }
}

// --- registry and defines

void ZuPropertyInit() {
    // Only the first call does the work; later ones just raise the count and need their own
    // ZuPropertyTerminate.
    if (g_startCount++ > 0) return;
    ZuUtilInit();
    ZuClassFactoryAddType<CZuPropertyDefine>("CZuPropertyDefine");
    ZuClassFactoryAddType<CZuPropertySet>("CZuPropertySet");
    {
        // The registry has to exist before the registrations below, because ZuPropertyRegisterType
        // silently drops a type when there is none.
        CZuUIPropertyBucketScope scope;
        g_registry = new CZuArray<TypeRecord>();
        g_registry->Reserve(256);
    }
    ZuPropertyRegister<bool>();
    ZuPropertyRegister<int8_t>();
    ZuPropertyRegister<int16_t>();
    ZuPropertyRegister<int32_t>();
    ZuPropertyRegister<uint8_t>();
    ZuPropertyRegister<uint16_t>();
    ZuPropertyRegister<uint32_t>();
    ZuPropertyRegister<float>();
    ZuPropertyRegister<ZuPropHash>();
    ZuPropertyRegister<ZuPropFixed>();
    ZuPropertyRegister<ZuPropSFixed>();
    ZuPropertyRegister<ZuPropAngle>();
    ZuPropertyRegister<CZuColour>();
    ZuPropertyRegister<CZuStringS>();
    ZuPropertyRegister<CZuStringL>();
    ZuPropertyRegister<CZuVec2>();
    ZuPropertyRegister<CZuSVec2>();
    ZuPropertyRegister<CZuPropertySetPtr>();
    ZuPropertyRegister<CZuPropertyString>();
    ZuPropertyRegister<CZuPropertyList<CZuPropertySetPtr>>();
    ZuPropertyRegister<CZuPropertyStringList>();
    ZuPropertyRegister<CZuPropertyList<CZuPropertyStringList>>();
    ZuPropertyRegister<CZuPropertyBindingPtr>();
}

void ZuPropertyTerminate() {
    // A call without a matching init is ignored. After two inits the first terminate only lowers
    // the count to 1, and the second takes the registry down.
    if (g_startCount == 0 || --g_startCount > 0) return;
    ZuClassFactoryRemove(ZuStringHash("CZuPropertySet"));
    ZuClassFactoryRemove(ZuStringHash("CZuPropertyDefine"));
    delete g_registry;
    g_registry = nullptr;
    ZuUtilTerminate();
}

void ZuPropertyRegisterType(const char* typeName, ZuPropertyCreate create) {
    if (!g_registry) return;
    CZuUIPropertyBucketScope scope;
    g_registry->PushBack({ZuStringHash(typeName), create});
}

CZuPropertyBase* ZuPropertyCreateByType(uint32_t typeHash, uint32_t nameHash, const char* name) {
    if (!g_registry) return nullptr;
    // The first match wins, so registering a type name a second time does not replace its create
    // function.
    for (uint32_t i = 0; i < g_registry->Size(); ++i)
        if ((*g_registry)[i].hash == typeHash) return (*g_registry)[i].create(nameHash, name);
    return nullptr;
}

static CZuPropertyDefine* FindDefine(uint32_t nameHash) {
    CZuResManager* rm = ZuResManager();
    if (!rm) return nullptr;
    // Defines sit in the UI's own group, which is rarely the current one: search all groups.
    return static_cast<CZuPropertyDefine*>(rm->GetResHashed(nameHash, "CZuPropertyDefine", 0x2));
}

CZuPropertyBase* ZuPropertyCreateFromDefine(uint32_t nameHash) {
    CZuPropertyDefine* d = FindDefine(nameHash);
    return d ? d->CreateProperty() : nullptr;
}

CZuPropertyBase* ZuPropertyGetDefault(uint32_t nameHash) {
    CZuPropertyDefine* d = FindDefine(nameHash);
    return d ? d->Default() : nullptr;
}

CZuPropertyDefine::CZuPropertyDefine(const char* typeName, const char* propertyName)
    : typeHash(ZuStringHash(typeName)) {
    SetName(propertyName);
}

// Reads one property record; an unknown type fails the read (records carry no length).
static CZuPropertyBase* ReadRecord(uint32_t ownerHash) {
    uint32_t nameHash = 0, typeHash = 0;
    ZuSerialiseUInt32(&nameHash);
    ZuSerialiseUInt32(&typeHash);
    if (ZuSerialiseFailed()) return nullptr;
    CZuPropertyBase* p = ZuPropertyCreateByType(typeHash, nameHash, "");
    if (!p) {
        k7qDebugErrorPrintf("Unknown property type hash 0x%x in property set 0x%x", typeHash, ownerHash);
        ZuSerialiseSetFailed();
        return nullptr;
    }
    // The record's value is read by the new property itself. If that fails the property is
    // deleted, so the caller gets either a fully read property or null.
    p->Serialise();
    if (ZuSerialiseFailed()) {
        delete p;
        return nullptr;
    }
    return p;
}

static void WriteRecord(CZuPropertyBase* p) {
    // Name hash, type hash, value: ReadRecord depends on this order.
    uint32_t nameHash = p->NameHash(), typeHash = p->GetTypeHash();
    ZuSerialiseUInt32(&nameHash);
    ZuSerialiseUInt32(&typeHash);
    p->Serialise();
}

void CZuPropertyDefine::Serialise() {
    CZuManaged::Serialise();
    ZuSerialiseUInt32(&typeHash);
    bool has = default_ != nullptr;
    ZuSerialiseBool(&has);
    if (!ZuSerialiseIsReading()) {
        if (has) WriteRecord(default_);
        return;
    }
    // The old default goes even when the data holds none. The failure test matters because after a
    // failed read the flag may still have the value it was given before reading.
    delete default_;
    default_ = nullptr;
    if (has && !ZuSerialiseFailed()) default_ = ReadRecord(nameHash_);
}

// --- property sets

bool CZuPropertySet::GetPropertyUInt32(const char* n, uint32_t* out, bool e, bool s) { return GetProperty(n, out, e, s); }
bool CZuPropertySet::GetPropertyString(const char* n, CZuPropertyString* out, bool e, bool s) { return GetProperty(n, out, e, s); }
bool CZuPropertySet::GetPropertyVec2(const char* n, CZuVec2* out, bool e, bool s) { return GetProperty(n, out, e, s); }
bool CZuPropertySet::GetPropertySVec2(const char* n, CZuSVec2* out, bool e, bool s) { return GetProperty(n, out, e, s); }
bool CZuPropertySet::GetPropertyInt16(const char* n, int16_t* out, bool e, bool s) { return GetProperty(n, out, e, s); }
bool CZuPropertySet::SetPropertyUInt32(const char* n, uint32_t v) { return SetProperty(n, v); }
bool CZuPropertySet::SetPropertyInt32(const char* n, int32_t v) { return SetProperty(n, v); }
bool CZuPropertySet::SetPropertyInt16(const char* n, int16_t v) { return SetProperty(n, v); }
bool CZuPropertySet::SetPropertyBool(const char* n, bool v) { return SetProperty(n, v); }
bool CZuPropertySet::SetPropertyColour(const char* n, CZuColour v) { return SetProperty(n, v); }
bool CZuPropertySet::SetPropertyVec2(const char* n, CZuVec2 v) { return SetProperty(n, v); }
bool CZuPropertySet::SetPropertySVec2(const char* n, CZuSVec2 v) { return SetProperty(n, v); }

CZuPropertySet::~CZuPropertySet() {
    // The set owns its properties and its binding; the parent is only referred to and is not
    // deleted.
    Clear();
    delete binding_;
}

CZuPropertyBase* CZuPropertySet::FindOwn(uint32_t h) {
    lastSteps = 0;
    if (!first_) return nullptr;
    // The list ascends by hash, so the search starts at the nearer end and stops once it passes
    // the place where h would be. With hashes 10, 20 and 90, looking for 20 starts at the front
    // (10 away against 70) and takes two steps; looking for 70 starts at the back and gives up at
    // 20. Testing h against both ends first keeps the unsigned differences from wrapping.
    if (h < first_->NameHash() || (h < last_->NameHash() && h - first_->NameHash() < last_->NameHash() - h)) {
        for (CZuPropertyBase* p = first_; p; p = p->next) {
            ++lastSteps;
            if (p->NameHash() == h) return p;
            if (p->NameHash() > h) return nullptr;
        }
        return nullptr;
    }
    if (h > last_->NameHash()) return nullptr;
    for (CZuPropertyBase* p = last_; p; p = p->previous) {
        ++lastSteps;
        if (p->NameHash() == h) return p;
        if (p->NameHash() < h) return nullptr;
    }
    return nullptr;
}

CZuPropertyBase* CZuPropertySet::FindProperty(uint32_t h, bool searchParents) {
    CZuPropertyBase* p = FindOwn(h);
    if (p || !searchParents) return p;
    // Parents may form a cycle in stored data: stop when a set comes round again
    // (Brent's cycle detection, so no memory is needed).
    CZuPropertySet* mark = this;
    uint32_t power = 1, length = 0;
    for (CZuPropertySet* s = GetParent(); s; s = s->GetParent()) {
        // The mark moves to the current set after 1, 2, 4 and so on steps. For a chain this, A, B,
        // A the mark is put on A at the first step, B is searched, and meeting A again ends the
        // search with null.
        if (s == mark) return nullptr;
        if ((p = s->FindOwn(h))) return p;
        if (++length == power) {
            mark = s;
            power *= 2;
            length = 0;
        }
    }
    return nullptr;
}

// Links p in at its sorted place and takes ownership. It does not look for an equal hash, so the
// caller must make sure there is none, as AddProperty does.
void CZuPropertySet::InsertProperty(CZuPropertyBase* p) {
    ++count_;
    uint32_t h = p->NameHash();
    if (!first_) {
        p->previous = p->next = nullptr;
        first_ = last_ = p;
        return;
    }
    CZuPropertyBase* after = nullptr;  // insert after this one, null = at the front
    if (h < first_->NameHash()) {
        after = nullptr;
    } else if (h >= last_->NameHash() || h - first_->NameHash() >= last_->NameHash() - h) {
        // A hash above the last one is appended without a walk. Otherwise the walk goes backwards:
        // putting 70 into 10, 20, 90 passes 90 and stops at 20, so 70 lands between them.
        after = last_;
        if (h <= last_->NameHash())
            while (after && after->NameHash() >= h) after = after->previous;
    } else {
        CZuPropertyBase* q = first_;
        while (q && q->NameHash() <= h) q = q->next;
        after = q ? q->previous : last_;
    }
    p->previous = after;
    // The successor must be taken before the neighbours are changed, since the last line
    // overwrites the very pointer it comes from.
    p->next = after ? after->next : first_;
    if (p->next) p->next->previous = p; else last_ = p;
    if (after) after->next = p; else first_ = p;
}

// Takes p out without deleting it; p must belong to this set, because the ends and the count are
// adjusted here.
void CZuPropertySet::Unlink(CZuPropertyBase* p) {
    if (p->previous) p->previous->next = p->next; else first_ = p->next;
    if (p->next) p->next->previous = p->previous; else last_ = p->previous;
    p->previous = p->next = nullptr;
    --count_;
}

void CZuPropertySet::AddProperty(CZuPropertyBase* p) {
    // An existing property with the same hash is deleted and replaced, which keeps each hash
    // unique. Pointers to the old property are dead afterwards.
    if (CZuPropertyBase* old = FindOwn(p->NameHash())) RemoveProperty(old);
    InsertProperty(p);
}

void CZuPropertySet::RemoveProperty(CZuPropertyBase* p) {
    Unlink(p);
    delete p;
}

void CZuPropertySet::Clear() {
    while (first_) RemoveProperty(first_);
}

void CZuPropertySet::SetBinding(CZuPropertyBinding* binding) {
    // The set owns the binding, so the old one is deleted, unless the same pointer is set again.
    if (binding_ != binding) delete binding_;
    binding_ = binding;
}

void CZuPropertySet::CopyWith(const CZuPropertySet& source, bool duplicate) {
    // Without this test, copying a set onto itself would clear the very list it is about to copy.
    if (&source == this) return;
    CZuManaged::CopyFrom(source);
    resFlags = source.resFlags;
    parent_ = source.parent_;
    parentHash_ = source.parentHash_;
    CZuPropertyBinding* binding = nullptr;
    if (source.binding_) {
        // The binding is copied into a new object of the same class, so the two sets do not share
        // one. If the factory cannot make that class, this set ends up without a binding.
        binding = static_cast<CZuPropertyBinding*>(ZuClassFactoryCreateByName(source.binding_->GetClassName()));
        if (binding) source.binding_->CopyTo(binding);
    }
    SetBinding(binding);
    Clear();
    // The set was just emptied and the source is in ascending order, so copies with unchanged
    // hashes are each appended at the end without a search.
    for (CZuPropertyBase* p = source.first_; p; p = p->next) InsertProperty(duplicate ? p->Duplicate() : p->Clone());
}

void CZuPropertySet::Serialise() {
    CZuManaged::Serialise();
    ZuSerialisePointer(reinterpret_cast<CZuManaged**>(&parent_), &parentHash_);
    if (ZuSerialiseIsReading()) {
        delete binding_;
        binding_ = nullptr;
    }
    binding_ = ZuSerialiseOwned(binding_);
    // The count is written ahead of the records because nothing marks their end.
    uint16_t count = count_;
    ZuSerialiseUInt16(&count);
    if (!ZuSerialiseIsReading()) {
        for (CZuPropertyBase* p = first_; p; p = p->next) WriteRecord(p);
        return;
    }
    Clear();
    // AddProperty rather than InsertProperty, so if stored data repeats a hash the later record
    // wins. A failure stops the loop, and the properties read up to then stay in the set.
    for (uint32_t i = 0; i < count && !ZuSerialiseFailed(); ++i)
        if (CZuPropertyBase* p = ReadRecord(nameHash_)) AddProperty(p);
}

void CZuPropertySet::Resolve() {
    for (CZuPropertyBase* p = first_; p; p = p->next) p->Resolve();
    if (parentHash_) {
        CZuManaged* found = ZuPropertyResolveHash(parentHash_, "CZuPropertySet");
        // Clearing the hash first means a second Resolve does not repeat the lookup. A resource
        // that is not found or is not a property set gives a null parent.
        parentHash_ = 0;
        SetParent(dynamic_cast<CZuPropertySet*>(found));
    }
    if (binding_) binding_->Resolve();
}

}  // namespace zu
