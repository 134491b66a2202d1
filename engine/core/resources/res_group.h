// Resource groups, their per-class lists, and the manager that loads, finds and destroys them.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"
#include "engine/core/serial/serialise.h"

namespace zu {

class CZuResGroup;

struct ZuResDirEntry {
    uint32_t nameHash;
    uint32_t offset;
};

class CZuResList : public CZuManaged {
public:
    CZuResList() = default;
    CZuResList(const CZuResList& other);
    CZuResList& operator=(const CZuResList& other);
    ~CZuResList() override;
    void Serialise() override;
    const char* GetClassName() const override { return "CZuResList"; }

    int32_t FindMounted(uint32_t nameHash) const;
    CZuResource* LoadMounted(int32_t file, int32_t index, CZuResGroup* group);
    CZuResource* Res(uint32_t i) const { return static_cast<CZuResource*>(resources[i]); }

    CZuManagedList resources;
    CZuArray<ZuResDirEntry> directory;
};

struct CZuResGroupBuildData;

// Flags of a resource lookup (GetResHashed and the calls over it).
enum ZuResLookup : uint32_t {
    kResLookupNested = 0x1,      // asked on behalf of another group or a named lookup
    kResLookupAnyGroup = 0x2,    // every loaded group answers, shared or not
    kResLookupNoShared = 0x4,    // shared groups answer only when current
    kResLookupNoChildren = 0x8,  // the group's children are not asked
    kResLookupEarlier = 0x20,    // only groups loaded before the current one answer
};

class CZuResGroup : public CZuManaged {
public:
    enum : uint32_t { kShared = 0x1, kFinalised = 0x2, kBuildData = 0x4, kBuildPending = 0x8,
                      kCompactLists = 0x10, kMountable = 0x20, kResolved = 0x40 };

    CZuResGroup();
    ~CZuResGroup() override;
    void Resolve() override;
    const char* GetClassName() const override { return "CZuResGroup"; }
    void AddMenuItems(CZuMenu*) override {}
    void Replace(CZuManaged* other) override;

    CZuResList* GetListNamed(const char* className);
    CZuResList* GetListHashed(uint32_t classHash);
    CZuResource* GetResNamed(const char* name, const char* className, uint32_t flags);
    CZuResource* GetResHashed(uint32_t nameHash, uint32_t classHash, uint32_t flags, bool searchLoaded);
    // className null: every list in turn.
    CZuResource* GetResByClassName(uint32_t nameHash, const char* className, uint32_t flags, bool searchLoaded);
    void AddRes(const char* className, CZuResource* resource);
    void AddResHashed(uint32_t classHash, CZuResource* resource);
    void AddChild(CZuResGroup* child, bool setParent);
    void Finalise();
    void ReleaseLoadData();

    uint32_t flags = 0;
    CZuArray<CZuResList> lists;
    CZuArray<CZuResGroup*> children;
    CZuResGroup* parent = nullptr;
    char path[kSerialisePathSize] = {};
    CZuResGroupBuildData* buildData = nullptr;
    int32_t mountedFile = 0;
    int64_t directoryPosition = 0;
    int64_t mountPosition = 0;
    uint32_t fileVersion = 0;  // of the file a mounted group reads from
};

using ZuBlockHandler = void (*)();

class CZuResManager {
public:
    CZuResGroup* LoadGroup(const char* path, bool tryOnly);
    // Reads a resource text file (found as group files are) into the group, or the current
    // one; false when there is none, the file is missing or its text is broken.
    bool LoadText(const char* path, CZuResGroup* group);
    void DestroyGroup(CZuResGroup* group);
    CZuResGroup* GetGroupNamed(const char* name) const;
    CZuResGroup* GetGroupHashed(uint32_t hash) const;
    uint32_t GetNumGroups() const { return groups.Size(); }
    CZuResGroup* GetGroup(uint32_t index) const { return index < groups.Size() ? groups[index] : nullptr; }
    CZuResource* GetResNamed(const char* name, const char* className, uint32_t flags);
    CZuResource* GetResHashed(uint32_t nameHash, const char* className, uint32_t flags);
    void AddGroup(CZuResGroup* group);
    void AddRes(const char* className, CZuResource* resource);
    bool SetBuildStyle(const char* style);
    // The atlas page material that stands for a material of a group with build data, and the
    // part's rectangle in the page's texture units; null when no loaded group has one.
    CZuResource* FindBuildDataForMaterial(CZuResource* material, struct ZuResPartRect* out);
    const char* BuildStyleDirectory() const { return buildDir; }

    static void* operator new(size_t size);
    static void operator delete(void* p);

    CZuArray<CZuResGroup*> groups;
    CZuResGroup* current = nullptr;
    char currentPath[kSerialisePathSize] = {};
    CZuArray<struct ZuBlockHandlerRecord> handlers;
    char buildDir[64] = {};
    const char* searchList[2] = {};
};

struct ZuBlockHandlerRecord {
    uint32_t hash;
    ZuBlockHandler handler;
};

// The graphics library answers whether its context draws with the hardware rasteriser, which
// picks the build style when no setting names one; without an answer the style is software.
void ZuResSetHardwareRasterQuery(bool (*hardware)());
void ZuResManagerInit();
void ZuResManagerTerminate();
CZuResManager* ZuResManager();
// field holds a name hash from Serialise; it becomes the resource found under it, or null.
void ZuResManagerResolveHash(CZuResource** field, const char* className, uint32_t flags);

void ZuResRegisterBlockHandler(uint32_t hash, ZuBlockHandler handler);
bool ZuResUnregisterBlockHandler(uint32_t hash);
bool ZuResSerialiseHeader();
uint32_t ZuResSerialiseBlock();

struct ZuResPartRect {
    int32_t x, y, width, height;
};

// The graphics library's build data: without a reader, a group that carries some cannot load.
// build runs once the record is read (pages, page materials, lookup), apply when the group's
// resources are in (the page materials and textures join the group).
struct ZuBuildDataHooks {
    CZuResGroupBuildData* (*create)();
    void (*serialise)(CZuResGroupBuildData* data);
    void (*build)(CZuResGroupBuildData* data, CZuResGroup* group);
    void (*apply)(CZuResGroupBuildData* data, CZuResGroup* group);
    CZuResource* (*findPart)(CZuResGroupBuildData* data, CZuResource* material, ZuResPartRect* out);
    void (*destroy)(CZuResGroupBuildData* data);
};
void ZuResSetBuildDataHooks(const ZuBuildDataHooks* hooks);

// Bytes left in the block being read, for readers that check their counts.
int64_t ZuResBlockRemaining();

// Why the last load failed, empty when it did not.
const char* ZuResLastLoadError();

// Globals of a running load.
CZuResGroup* ZuResResolvingGroup();
CZuResGroup* ZuResLastFoundGroup();

}  // namespace zu
