/*
 * Keeps resources in groups, with one list per class hash in each group, and finds them by name
 * hash. A lookup tries a group's own list, then that list's directory in a mounted file, then the
 * group's children, and last the other loaded groups. A mounted resource is read and resolved on
 * its first request, inside any load already running, so the global serialiser state is saved
 * around it. Lists hold counted references, which the group's destructor drops. The manager exists
 * between ZuResManagerInit and the matching last ZuResManagerTerminate.
 */
#include <cstring>
#include <new>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_internal.h"
#include "engine/core/util/file_search.h"

namespace zu {

// The list this points at answers no mounted lookups; see FindMounted.
CZuResList* g_resListBeingRead;
CZuResGroup* g_resResolving;
// Cleared at the start of every group lookup and set to the group that supplied the resource, so
// read it before starting another lookup.
CZuResGroup* g_resLastFound;
// Above 1 when one mounted load runs inside the reading part of another, which then needs its file
// position back.
int32_t g_resLoadDepth;

namespace {
CZuResManager* g_manager;
int g_managerCount;

// The placeholder is shared, so it must never be counted down, deleted or moved like a real
// resource.
bool IsHeld(CZuManaged* o) { return o && o != ZuResPlaceholder(); }

void Release(CZuManaged* o) {
    if (!IsHeld(o)) return;
    // A count of 2 drops to 1 and the resource stays; 1 drops to 0 and deletes it. A resource that
    // was never counted is already at 0 and is deleted as well.
    auto* r = static_cast<CZuResource*>(o);
    if (r->refCount > 0) --r->refCount;
    if (r->refCount == 0) delete r;
}
}  // namespace

// ---- lists

CZuResList::CZuResList(const CZuResList& other) : CZuManaged(other) {
    resources = other.resources;
    directory = other.directory;
}
CZuResList& CZuResList::operator=(const CZuResList& other) {
    CZuManaged::operator=(other);
    resources = other.resources;
    directory = other.directory;
    return *this;
}
// Drops no counts itself: the owning group releases the resources and empties the list beforehand.
CZuResList::~CZuResList() = default;

// Gives an index into directory, not into resources, or -1. Once ReleaseLoadData has cleared the
// directory, the answer is -1 for any hash.
int32_t CZuResList::FindMounted(uint32_t nameHash) const {
    if (this == g_resListBeingRead) return -1;
    for (uint32_t i = 0; i < directory.Size(); ++i) {
        if (directory[i].nameHash != nameHash) continue;
        // Offset 0 marks a resource that is known by name but has no data in the file.
        if (directory[i].offset) return int32_t(i);
        k7qDebugErrorPrintf("Resource %08x requested, but it was optimised out.", nameHash);
        return -1;
    }
    return -1;
}

// Reads the one resource at a directory entry, adds it to this list with a reference and resolves
// it at once. Returns null if the entry is out of range or reading fails. The group must not be
// null, as its version and path are used for the read.
CZuResource* CZuResList::LoadMounted(int32_t file, int32_t index, CZuResGroup* group) {
    CZuResManager* m = ZuResManager();
    if (!m || !file || index < 0 || uint32_t(index) >= directory.Size()) return nullptr;
    ++g_resLoadDepth;
    CZuResGroup* oldCurrent = m->current;
    // References met while reading and resolving are looked up through the current group, so it
    // has to be the owner of this resource.
    m->current = group;
    ZuResSavedLoad saved;
    // The serialiser state is global and may belong to an outer load, so it is saved before the
    // fields below are overwritten.
    ZuResSaveLoad(&saved);
    ZuSerialiseState& s = ZuSerialiseStateGet();
    s.reading = true;
    s.file = file;
    s.position = api::k7qFileTell(file);
    s.buffer = nullptr;  // other loads may move this file between requests
    s.bufferLength = 0;
    s.failed = false;
    s.presetPending = false;
    s.version = group->fileVersion;
    strlcpy(s.path, group->path, sizeof(s.path));
    ZuResContext() = {ZuResFileSize(), 0};
    // A single resource is read without an enclosing block, so the end of the file is the limit.
    ZuResContext().blockEnd = ZuResContext().fileSize;

    int64_t back = api::k7qFileTell(file);
    CZuResource* r = nullptr;
    uint32_t offset = directory[uint32_t(index)].offset;
    // In a file of 100 bytes offset 92 passes and 93 fails. The sum is 64-bit because offset
    // 0xFFFFFFFC plus 8 would wrap to 4 in 32 bits and pass.
    if (offset + int64_t(8) <= ZuResContext().fileSize) {
        ZuSerialiseSeek(offset);
        uint32_t classHash = 0;
        ZuSerialiseUInt32(&classHash);
        if (!ZuSerialiseFailed()) r = ZuResCreateAndRead(classHash);
    } else {
        ZuResFail("directory offset %u lies outside the file", offset);
    }
    if (r) {
        // Listed before Resolve runs, so a resource that refers back to this one finds it here
        // instead of loading it again.
        resources.PushBack(r);
        ++r->refCount;
        int32_t depth = g_resLoadDepth;
        // Reading is over at this point, so a load started by Resolve counts as outermost and need
        // not restore the file position. The real depth returns afterwards for the check below.
        g_resLoadDepth = 0;
        r->Resolve();
        r->resFlags |= CZuResource::kResResolved;
        g_resLoadDepth = depth;
    }
    ZuResRestoreLoad(saved);
    if (g_resLoadDepth > 1) api::k7qFileSeek(file, back, 0);
    m->current = oldCurrent;
    --g_resLoadDepth;
    return r;
}

// ---- groups

CZuResGroup::CZuResGroup() {
    if (CZuResManager* m = ZuResManager()) strlcpy(path, m->currentPath, sizeof(path));
}

CZuResGroup::~CZuResGroup() {
    CZuResManager* m = ZuResManager();
    // Groups that only linked this one must not keep it.
    for (uint32_t g = 0; m && g < m->groups.Size(); ++g)
        while (m->groups[g]->children.RemoveValue(this)) {
        }
    // Only children whose parent is this group are owned. Each passes to another group that links
    // a child of the same name hash, or is destroyed when there is none.
    for (uint32_t c = children.Size(); c-- > 0;) {
        CZuResGroup* child = children[c];
        if (!child || child->parent != this) continue;
        CZuResGroup* adopter = nullptr;
        // Searched from the newest group back: if B and C both link the child and C was added
        // later, C adopts it.
        for (uint32_t g = m ? m->groups.Size() : 0; g-- > 0 && !adopter;) {
            CZuResGroup* other = m->groups[g];
            if (other == this) continue;
            for (CZuResGroup* oc : other->children)
                if (oc && oc->NameHash() == child->NameHash()) {
                    adopter = other;
                    break;
                }
        }
        if (adopter) {
            child->parent = adopter;
        } else {
            child->parent = nullptr;
            if (m) m->DestroyGroup(child);
        }
    }
    for (uint32_t l = lists.Size(); l-- > 0;) {
        CZuManagedList& res = lists[l].resources;
        for (uint32_t i = res.Size(); i-- > 0;) Release(res[i]);
        // Emptied because the pointers may now refer to deleted resources.
        res.SetSize(0);
    }
    if (buildData && g_resBuildDataHooks) g_resBuildDataHooks->destroy(buildData);
    buildData = nullptr;
    if (mountedFile) api::k7qFileClose(mountedFile);
    mountedFile = 0;
    if (g_resResolving == this) g_resResolving = nullptr;
}

// Takes ownership of other, which is destroyed whether or not it matches. Where both groups have a
// resource of the same class and name, ours stays.
void CZuResGroup::Replace(CZuManaged* other) {
    // A newer copy of this group: its lists join ours, resources we lack move over.
    if (!other || other == this) return;
    auto* g = static_cast<CZuResGroup*>(other);
    if (std::strcmp(other->GetClassName(), GetClassName()) != 0 || g->NameHash() != NameHash()) {
        delete other;
        return;
    }
    for (CZuResList& list : g->lists)
        for (uint32_t i = 0; i < list.resources.Size(); ++i) {
            CZuResource* r = list.Res(i);
            if (!IsHeld(r)) continue;
            // Looked up again for each resource, since AddResHashed may have just created the
            // list.
            CZuResList* mine = GetListHashed(list.NameHash());
            // Adding raises the count, say from 1 to 2, so the release in the old group's
            // destructor leaves the moved resource alive at 1.
            if (!mine || !mine->resources.GetObjHashed(r->NameHash())) AddResHashed(list.NameHash(), r);
        }
    CZuResManager* m = ZuResManager();
    if (m && m->groups.Find(g) >= 0) {
        // A listed group must leave through the manager, or groups and current would keep a dead
        // pointer.
        m->DestroyGroup(g);
    } else {
        delete g;
    }
}

CZuResList* CZuResGroup::GetListHashed(uint32_t classHash) {
    for (CZuResList& l : lists)
        if (l.NameHash() == classHash) return &l;
    return nullptr;
}
CZuResList* CZuResGroup::GetListNamed(const char* className) { return GetListHashed(ZuStringHash(className)); }

// The nested calls pass false for searchLoaded, so only the outermost call walks the loaded
// groups.
CZuResource* CZuResGroup::GetResHashed(uint32_t h, uint32_t c, uint32_t flags, bool searchLoaded) {
    g_resLastFound = nullptr;
    CZuResManager* m = ZuResManager();
    // When a group that is loading looks for an earlier version of a resource, its own copy must
    // not answer.
    bool skipOwn = (flags & kResLookupEarlier) && m && m->current && m->current->NameHash() == NameHash();
    if (!skipOwn) {
        if (CZuResList* l = GetListHashed(c)) {
            if (auto* r = static_cast<CZuResource*>(l->resources.GetObjHashed(h))) {
                g_resLastFound = this;
                return r;
            }
            int32_t index = l->FindMounted(h);
            if (index >= 0) {
                if (CZuResource* r = l->LoadMounted(mountedFile, index, this)) {
                    g_resLastFound = this;
                    return r;
                }
            }
        }
    }
    if (!(flags & kResLookupNoChildren)) {
        for (uint32_t i = 0; i < children.Size(); ++i)
            if (CZuResource* r = children[i]->GetResHashed(h, c, flags | kResLookupNested, false)) {
                if (!g_resLastFound) g_resLastFound = children[i];
                return r;
            }
    }
    if (searchLoaded && m) {
        for (uint32_t i = 0; i < m->groups.Size(); ++i) {
            CZuResGroup* g = m->groups[i];
            if (g == this) {
                // Groups stand in the order they were added, so stopping here leaves just the
                // earlier ones: with A, B and C loaded, a lookup on B can reach A but not C.
                if (flags & kResLookupEarlier) return nullptr;
                continue;
            }
            // kResLookupAnyGroup outweighs kResLookupNoShared when both are set.
            bool ask = (flags & kResLookupAnyGroup) || ((g->flags & kShared) && !(flags & kResLookupNoShared));
            if (!ask) continue;
            if (CZuResource* r = g->GetResHashed(h, c, flags | kResLookupNested, false)) return r;
        }
    }
    return nullptr;
}

CZuResource* CZuResGroup::GetResByClassName(uint32_t h, const char* className, uint32_t flags, bool searchLoaded) {
    if (className) return GetResHashed(h, ZuStringHash(className), flags, searchLoaded);
    // The classes tried are those this group has lists for, even when the search goes on to other
    // groups.
    for (uint32_t i = 0; i < lists.Size(); ++i)
        if (CZuResource* r = GetResHashed(h, lists[i].NameHash(), flags | kResLookupNested, searchLoaded)) return r;
    return nullptr;
}

CZuResource* CZuResGroup::GetResNamed(const char* name, const char* className, uint32_t flags) {
    return GetResByClassName(ZuStringHash(name), className, flags | kResLookupNested, true);
}

void CZuResGroup::AddResHashed(uint32_t classHash, CZuResource* resource) {
    if (!resource) return;
    CZuResList* l = GetListHashed(classHash);
    if (!l) {
        CZuResList fresh;
        fresh.SetNameHash(classHash);
        // A failed append returns all ones; the resource is then neither added nor counted.
        if (lists.PushBack(fresh) == uint32_t(-1)) return;
        l = &lists[lists.Size() - 1];
    }
    // This reference belongs to the list and is dropped by the group's destructor.
    ++resource->refCount;
    l->resources.Add(resource);
}
void CZuResGroup::AddRes(const char* className, CZuResource* resource) {
    AddResHashed(ZuStringHash(className), resource);
}

// Without setParent the child is merely linked: it is searched and resolved with this group but
// not destroyed with it.
void CZuResGroup::AddChild(CZuResGroup* child, bool setParent) {
    children.PushBack(child);
    if (setParent) child->parent = this;
}

void CZuResGroup::Finalise() {
    flags |= kFinalised;
    // Must come before ReleaseLoadData, because resolving can still load resources from the
    // mounted file.
    Resolve();
    ReleaseLoadData();
}

void CZuResGroup::Resolve() {
    if (flags & kResolved) return;
    // Set before the work starts, so groups that link each other do not recurse forever.
    flags |= kResolved;
    CZuResManager* m = ZuResManager();
    CZuResGroup* oldResolving = g_resResolving;
    CZuResGroup* oldCurrent = m ? m->current : nullptr;
    g_resResolving = this;
    if (m) m->current = this;
    for (uint32_t i = 0; i < children.Size(); ++i) children[i]->Resolve();
    // Sizes are read afresh on each pass, as resolving one resource can load more into these
    // lists. Those arrive already marked resolved and are skipped.
    for (uint32_t l = 0; l < lists.Size(); ++l)
        for (uint32_t i = 0; i < lists[l].resources.Size(); ++i) {
            CZuResource* r = lists[l].Res(i);
            if (!IsHeld(r) || (r->resFlags & CZuResource::kResResolved)) continue;
            r->Resolve();
            r->resFlags |= CZuResource::kResResolved;
        }
    g_resResolving = oldResolving;
    if (m) m->current = oldCurrent;
}

void CZuResGroup::ReleaseLoadData() {
    if (buildData) {
        flags &= ~uint32_t(kBuildPending);
        g_resResolving = nullptr;
    }
    if (mountedFile) {
        api::k7qFileClose(mountedFile);
        mountedFile = 0;
        // With the file closed the offsets are useless, and an empty directory makes FindMounted
        // answer -1. Resources not requested by now can no longer be loaded from it.
        for (CZuResList& l : lists) l.directory.Clear();
    }
}

// ---- manager

void* CZuResManager::operator new(size_t size) {
    void* p = malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void CZuResManager::operator delete(void* p) { free(p); }

CZuResManager* ZuResManager() { return g_manager; }

void CZuResManager::DestroyGroup(CZuResGroup* group) {
    // Unlisted first, so the searches in the group's destructor do not meet the dying group. A
    // group the manager does not list is left alone.
    if (!group || !groups.RemoveValue(group)) return;
    if (groups.Size() == 0) groups.Clear();
    delete group;
    // The newest remaining group takes over: with A, B and C loaded and C current, destroying C
    // makes B current.
    if (current == group) current = groups.Size() ? groups[groups.Size() - 1] : nullptr;
}

CZuResGroup* CZuResManager::GetGroupHashed(uint32_t hash) const {
    for (CZuResGroup* g : groups)
        if (g->NameHash() == hash) return g;
    return nullptr;
}
CZuResGroup* CZuResManager::GetGroupNamed(const char* name) const { return GetGroupHashed(ZuStringHash(name)); }

// Groups are asked in the order they were added and the first hit wins. Those asked are the ones
// named like the current group, the shared ones, or all with kResLookupAnyGroup.
CZuResource* CZuResManager::GetResHashed(uint32_t h, const char* className, uint32_t flags) {
    for (uint32_t i = 0; i < groups.Size(); ++i) {
        CZuResGroup* g = groups[i];
        bool ask = (current && g->NameHash() == current->NameHash()) ||
                   ((g->flags & CZuResGroup::kShared) && !(flags & kResLookupNoShared)) || (flags & kResLookupAnyGroup);
        if (!ask) continue;
        if (CZuResource* r = g->GetResByClassName(h, className, flags | kResLookupNested, true)) return r;
    }
    return nullptr;
}
CZuResource* CZuResManager::GetResNamed(const char* name, const char* className, uint32_t flags) {
    return GetResHashed(ZuStringHash(name), className, flags | kResLookupNested);
}

CZuResource* CZuResManager::FindBuildDataForMaterial(CZuResource* material, ZuResPartRect* out) {
    if (!material || !g_resBuildDataHooks || !g_resBuildDataHooks->findPart) return nullptr;
    for (CZuResGroup* g : groups) {
        if (!(g->flags & CZuResGroup::kBuildData) || !g->buildData) continue;
        CZuResList* list = g->GetListNamed("CZuMaterial");
        // Matches the material by address, so a material of the same name in another group does
        // not count.
        if (!list || list->resources.Find(material) < 0) continue;
        if (CZuResource* page = g_resBuildDataHooks->findPart(g->buildData, material, out)) return page;
    }
    return nullptr;
}

void CZuResManager::AddGroup(CZuResGroup* group) {
    groups.PushBack(group);
    // Resources added through the manager from here on go into this group.
    current = group;
}
void CZuResManager::AddRes(const char* className, CZuResource* resource) {
    if (current) current->AddRes(className, resource);
}

// Style "sw" gives the folder "data-sw"; a null or empty style gives an empty folder name.
bool CZuResManager::SetBuildStyle(const char* style) {
    if (!style || !*style) {
        buildDir[0] = 0;
    } else {
        char name[sizeof(buildDir)];
        int n = std::snprintf(name, sizeof(name), "data-%s", style);
        // buildDir holds 64 characters, so after "data-" and the final zero a style may have 58. A
        // longer one leaves the previous folders in force.
        if (n < 0 || size_t(n) >= sizeof(name)) {
            k7qDebugErrorPrintf("Prefixed build style path too long");
            return false;
        }
        std::memcpy(buildDir, name, sizeof(buildDir));
    }
    searchList[0] = buildDir;
    searchList[1] = nullptr;
    ZuFileSetSearchFolders(searchList);
    ZuFileSetWriteFolder(buildDir);
    ZuFileSetPatchFolders(nullptr);
    return true;
}

void ZuResManagerResolveHash(CZuResource** field, const char* className, uint32_t flags) {
    // The pointer's bits are the hash, and 0 means no reference. Call this once per field: a
    // second call would take the found resource's address for a hash.
    auto hash = uint32_t(reinterpret_cast<uintptr_t>(*field));
    *field = hash && g_manager ? g_manager->GetResHashed(hash, className, flags) : nullptr;
}

CZuResGroup* ZuResResolvingGroup() { return g_resResolving; }
CZuResGroup* ZuResLastFoundGroup() { return g_resLastFound; }

namespace {
bool (*g_hardwareRaster)();
}  // namespace

// Has to be set before ZuResManagerInit, which asks it once while choosing the style.
void ZuResSetHardwareRasterQuery(bool (*hardware)()) { g_hardwareRaster = hardware; }

void ZuResManagerInit() {
    // Calls nest: only the first builds the manager, and each needs its own ZuResManagerTerminate.
    if (g_managerCount++ > 0) return;
    g_manager = new CZuResManager();
    ZuClassFactoryAddType<CZuResGroup>("CZuResGroup");
    ZuResRegisterDefaultHandlers();
    char style[1024] = {};
    // A nonzero result means no setting was read. The RESMANAGER section is tried first, then GX,
    // and the rasteriser decides when both give nothing.
    if (api::k7qConfigGetString("RESMANAGER", "ResBuildStyle", style) != 0) {
        std::memset(style, 0, sizeof(style));
        if (api::k7qConfigGetString("GX", "ResBuildStyle", style) != 0) style[0] = 0;
    }
    const char* drawn = g_hardwareRaster && g_hardwareRaster() ? "gles1" : "sw";
    g_manager->SetBuildStyle(style[0] ? style : drawn);
}

void ZuResManagerTerminate() {
    if (g_managerCount <= 0 || --g_managerCount > 0) return;
    // Destroying one group can destroy its children too, so the size is checked again and the
    // first group taken each time. The group destructors still need g_manager, which is cleared
    // only later.
    while (g_manager->groups.Size()) {
        CZuResGroup* g = g_manager->groups[0];
        g->parent = nullptr;
        g_manager->DestroyGroup(g);
    }
    ZuClassFactoryRemove(ZuStringHash("CZuResGroup"));
    ZuResUnregisterDefaultHandlers();
    CZuResManager* m = g_manager;
    g_manager = nullptr;
    delete m;
    // The search and write folders were set from the manager's own buffers, so they are withdrawn
    // along with it.
    ZuFileSetPatchFolders(nullptr);
    ZuFileSetSearchFolders(nullptr);
    ZuFileSetWriteFolder(nullptr);
}

}  // namespace zu
