// Reading group binaries: the header, the block walk, the seven block handlers, list records,
// child groups and mounting.
#include <cstdarg>
#include <cstring>

#include "api/k7q_file.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_internal.h"
#include "engine/core/util/file_search.h"

namespace zu {

const ZuBuildDataHooks* g_resBuildDataHooks;

namespace {

// Size of the file and end of the block now being read. Like g_made, g_directoryDone and
// g_mounting, it is saved and put back around a nested load.
ZuResLoadContext g_context;
CZuResGroup* g_made;          // the group this file's members block made
bool g_directoryDone;         // a mounting read stops after the directory
bool g_mounting;
char g_error[256];
uint16_t g_reserved;          // the header word last read, written back as it was

// Must agree with the bytes 3, 7, 2 that ZuResSerialiseHeader writes, since a reader builds the
// version from those.
constexpr uint32_t kVersionCurrent = 0x30702;

// Fills list slots whose record has not been read yet, so that a slot is not null while its list
// is being read.
struct Placeholder : CZuResource {
    Placeholder() { nameHash_ = 0xffffffffu; }
};
Placeholder g_placeholder;

uint32_t Hash(const char* name) { return ZuStringHash(name); }

void Report() {
    if (api::k7qDebugIsDebuggerPresent()) __builtin_trap();
}

// A count whose records (each at least minBytes) cannot fit in what is left of the block.
bool CountFits(uint64_t count, uint64_t minBytes, const char* what) {
    if (ZuSerialiseFailed()) return false;
    // The product is formed in 64 bits, and a negative remainder counts as 0. With 20 bytes left,
    // 2 records of 8 bytes pass and 3 are refused.
    if (count * minBytes <= uint64_t(ZuResBlockRemaining() < 0 ? 0 : ZuResBlockRemaining())) return true;
    ZuResFail("%s count %llu does not fit its block", what, static_cast<unsigned long long>(count));
    return false;
}

// Gives the handlers their group. The test against m->current matters because a nested child load
// changes it; a block that arrives before the members block fails the file.
CZuResGroup* Target() {
    CZuResManager* m = ZuResManager();
    if (m && g_made && m->current == g_made) return g_made;
    ZuResFail("a block comes before the group's members");
    return nullptr;
}

bool ReadFileName(const char* path, char* name) {
    if (std::snprintf(name, kSerialisePathSize, "%s.bin", path) < int(kSerialisePathSize)) return true;
    k7qDebugErrorPrintf("Group path %s is too long", path);
    return false;
}

// The index stays at start, so the loop counts on DestroyGroup taking the group out of m->groups.
void DestroyMadeSince(uint32_t start) {
    CZuResManager* m = ZuResManager();
    while (m->groups.Size() > start) m->DestroyGroup(m->groups[start]);
}

// Reads blocks to the end mark (or, mounting, to the directory). False when the file is bad.
bool ReadBlocks() {
    if (!ZuResSerialiseHeader()) return false;
    while (!ZuSerialiseFailed() && !(g_mounting && g_directoryDone))
        if (ZuResSerialiseBlock() == 0) break;
    // ZuResSerialiseBlock answers 0 for the end mark and for a failure alike, so the stream's own
    // flag decides.
    return !ZuSerialiseFailed();
}

// ---- block handlers

void HandleMembers() {
    CZuResManager* m = ZuResManager();
    char name[64];
    ZuSerialiseString(name, sizeof(name));
    if (ZuSerialiseFailed()) {
        ZuResFail("group name longer than 63 characters or cut short");
        return;
    }
    auto* g = new CZuResGroup();
    g->SetName(name);
    m->AddGroup(g);
    g_made = g;
    ZuSerialiseUInt32(&g->flags);
    // These bits tell what has been done to the group in memory, so values stored in the file must
    // not count.
    g->flags &= ~uint32_t(CZuResGroup::kFinalised | CZuResGroup::kBuildPending | CZuResGroup::kResolved);
    if (!(g->flags & CZuResGroup::kBuildData) || ZuSerialiseFailed()) return;
    if (!g_resBuildDataHooks) {
        ZuResFail("group %s carries build data, which needs the graphics library", name);
        return;
    }
    g->buildData = g_resBuildDataHooks->create();
    g_resBuildDataHooks->serialise(g->buildData);
    if (ZuSerialiseFailed()) {
        ZuResFail("the build data of group %s is corrupt", name);
        return;
    }
    // g_resResolving and kBuildPending stay set until ZuResApplyBuildData runs, after the group's
    // resources have been read.
    g_resResolving = g;
    g_resBuildDataHooks->build(g->buildData, g);
    g->flags |= CZuResGroup::kBuildPending;
}

// Reads four runs in the fixed order of kClasses, each a 16-bit count and then pairs of name hash
// and scale, 8 bytes a pair. A hash that finds no resource is passed over.
void HandleBuildData() {
    CZuResGroup* g = Target();
    if (!g) return;
    static const char* const kClasses[] = {"CZuModel", "CZuAnim", "CZuAnimSkel", "CZuAnimSkin"};
    for (const char* cls : kClasses) {
        uint16_t count = 0;
        ZuSerialiseUInt16(&count);
        if (!CountFits(count, 8, "build scale")) return;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t hash = 0;
            int32_t scale = 0;
            ZuSerialiseUInt32(&hash);
            ZuSerialiseInt32(&scale);
            if (ZuSerialiseFailed()) return;
            if (CZuResource* r = g->GetResHashed(hash, Hash(cls), 0, true)) r->SetBuildScale(scale);
        }
    }
}

CZuResGroup* LoadChild(const char* path, bool mount);

// For a child already loaded just the link is made. Otherwise its file is read in the middle of
// the parent's read, hence the saving and restoring of the stream and load state. A child that
// cannot be loaded is left out and the parent goes on.
void HandleChildPaths() {
    CZuResGroup* p = Target();
    if (!p) return;
    CZuResManager* m = ZuResManager();
    uint8_t count = 0;
    ZuSerialiseUInt8(&count);
    if (!CountFits(count, 5, "child")) return;
    p->children.Reserve(p->children.Size() + count);
    uint32_t version = ZuSerialiseGetVersion();
    for (uint32_t i = 0; i < count; ++i) {
        char path[kSerialisePathSize];
        uint32_t childFlags = 0, hash = 0;
        int32_t scale = 4096;
        ZuSerialiseString(path, sizeof(path));
        // Version 0 gets the newest layout. Flags are stored from 0x30504 on and the hash from
        // 0x30402 on, so a file of version 0x30403 has hashes but no flags, and its children are
        // not mounted.
        if (version == 0 || version >= 0x30504) ZuSerialiseUInt32(&childFlags);
        ZuSerialiseInt32(&scale);
        if (version == 0 || version >= 0x30402) {
            ZuSerialiseUInt32(&hash);
        } else {
            char name[kPathMax];
            PathFileName(path, name, false);
            hash = Hash(name);
        }
        if (ZuSerialiseFailed()) {
            ZuResFail("child entry %u is cut short or its path is longer than 159 characters", i);
            return;
        }
        if (CZuResGroup* loaded = m->GetGroupHashed(hash)) {
            p->AddChild(loaded, false);
            continue;
        }
        ZuResSavedLoad saved;
        ZuResSaveLoad(&saved);
        strlcpy(m->currentPath, path, sizeof(m->currentPath));
        bool mount = childFlags & 1;
        CZuResGroup* child = LoadChild(path, mount);
        // A mounting load that ended up reading the whole file has been finalised in LoadFile, so
        // children asked to mount are left alone here.
        if (child && !mount) {
            child->Finalise();
            if (scale != 4096) {
                static const char* const kScaled[] = {"CZuModel", "CZuAnim", "CZuAnimSkel", "CZuAnimSkin"};
                for (const char* cls : kScaled)
                    if (CZuResList* l = child->GetListNamed(cls))
                        for (uint32_t r = 0; r < l->resources.Size(); ++r) l->Res(r)->SetBuildScale(scale);
            }
        }
        if (child) p->AddChild(child, true);
        // The child's load made another group current; without this, Target() would refuse the
        // parent's next blocks.
        m->current = p;
        strlcpy(m->currentPath, p->path, sizeof(m->currentPath));
        ZuResRestoreLoad(saved);
        g_error[0] = 0;  // a bad child was reported; the parent reads on
    }
}

// Takes no bytes, so a block of this kind passes with length 4, its own length field; a longer one
// fails the check in ZuResSerialiseBlock.
void HandleHST() {}

void HandleDirectory() {
    CZuResGroup* g = Target();
    if (!g) return;
    g->directoryPosition = ZuSerialiseTell();
    bool mountable = false;
    ZuSerialiseBool(&mountable);
    if (mountable) g->flags |= CZuResGroup::kMountable;
    uint32_t count = g->lists.Size();
    ZuSerialiseUInt32(&count);
    if (!CountFits(count, 8, "directory list") || !g->lists.SetSize(count)) return;
    for (uint32_t l = 0; l < count; ++l) {
        CZuResList& list = g->lists[l];
        uint32_t classHash = list.NameHash(), entries = 0;
        ZuSerialiseUInt32(&classHash);
        list.SetNameHash(classHash);
        ZuSerialiseUInt32(&entries);
        if (!CountFits(entries, 8, "directory entry") || !list.directory.SetSize(entries)) return;
        // Read in one go as 32-bit words, two per entry, which needs the entry type to be exactly
        // two words with nameHash first.
        if (entries) ZuSerialiseUInt32(&list.directory[0].nameHash, entries * 2);
    }
    g->mountPosition = ZuSerialiseTell();
    g_directoryDone = true;
}

void HandleResources() {
    CZuResGroup* g = Target();
    if (!g) return;
    uint32_t count = 0;
    ZuSerialiseUInt32(&count);
    if (!CountFits(count, 8, "list")) return;
    // SetSize leaves spare room, which SetCapacity trims: 10 lists in an empty array first get
    // room for 12, then for 10.
    if (!g->lists.SetSize(count) || !g->lists.SetCapacity(count)) {
        ZuResFail("no memory for %u lists", count);
        return;
    }
    for (uint32_t l = 0; l < count && !ZuSerialiseFailed(); ++l) g->lists[l].Serialise();
    if (!ZuSerialiseFailed()) ZuResApplyBuildData(g);
}

// Records come as a class hash followed by the resource itself, up to a class hash of 0, and are
// handed to the group one by one. A directory read earlier tells how many to expect, so storage is
// reserved beforehand.
void HandleResourcesOptimised() {
    CZuResGroup* g = Target();
    if (!g) return;
    for (CZuResList& l : g->lists)
        if (l.directory.Size() > l.resources.Capacity()) l.resources.Reserve(l.directory.Size());
    for (;;) {
        uint32_t classHash = 0;
        ZuSerialiseUInt32(&classHash);
        if (ZuSerialiseFailed() || classHash == 0) break;
        if (ZuResBlockRemaining() < 4) {
            ZuResFail("optimised records run past their block");
            return;
        }
        CZuResource* r = ZuResCreateAndRead(classHash);
        if (!r) return;
        g->AddResHashed(classHash, r);
    }
    if (!ZuSerialiseFailed()) ZuResApplyBuildData(g);
}

struct DefaultHandler {
    const char* name;
    ZuBlockHandler handler;
};
const DefaultHandler kDefaultHandlers[] = {
    {"ResGroupMembers", HandleMembers},         {"ResGroupBuildData", HandleBuildData},
    {"ResGroupChildPaths", HandleChildPaths},   {"ResGroupHST", HandleHST},
    {"ResGroupDirectory", HandleDirectory},     {"ResGroupResources", HandleResources},
    {"ResGroupResourcesOptimised", HandleResourcesOptimised},
};

// The files of the groups being read, outer first, each by its host path: a child naming one
// of them would read it again below itself, and a file naming itself twice would be read
// 2^n times before the file handles run out.
uint64_t g_loading[K7Q_FILE_HANDLE_COUNT];
int g_loadingDepth;

// Goes by the host path when the platform gives one, otherwise by the path the search found,
// otherwise by the text passed in, so two spellings that lead to one host path match. The text
// becomes a 64-bit FNV-1a hash.
uint64_t FileIdentity(const char* fileName) {
    char found[kFoundPathSize];
    char host[1024];
    const char* text = fileName;
    if (ZuFileSearch(fileName, "rb", found)) {
        text = found;
        if (api::k7qFileGetFileString(found, K7Q_FILE_PROP_HOST_PATH, host, int32_t(sizeof host))) text = host;
    }
    uint64_t hash = 14695981039346656037ull;
    for (const char* c = text; *c; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 1099511628211ull;
    return hash;
}

// Holds a file's place among those being read while it is read.
struct Reading {
    // False when the table was full; the destructor must then not take away a place that belongs
    // to an outer file.
    bool held;
    explicit Reading(uint64_t identity) : held(g_loadingDepth < K7Q_FILE_HANDLE_COUNT) {
        if (held) g_loading[g_loadingDepth++] = identity;
    }
    ~Reading() {
        if (held) --g_loadingDepth;
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
};

// A group file read on its own context; answers the group it made current, or null.
CZuResGroup* LoadFile(const char* fileName, bool mount) {
    const uint64_t identity = FileIdentity(fileName);
    for (int i = 0; i < g_loadingDepth; ++i)
        if (g_loading[i] == identity) {
            k7qDebugErrorPrintf("Group file %s is among the groups that name it", fileName);
            Report();
            return nullptr;
        }
    // Made after the check above, or the file would find itself. Its destructor gives the place
    // back on each return below.
    const Reading reading(identity);
    CZuResManager* m = ZuResManager();
    CZuResGroup* before = m->current;
    uint32_t start = m->groups.Size();
    ZuSerialiseOpen(fileName, 1);
    if (!ZuSerialiseGetFile()) {
        // This path skips ZuSerialiseClose, so the open count is taken back by hand.
        ZuSerialiseStateGet().openCount--;
        return nullptr;
    }
    g_made = nullptr;
    g_directoryDone = false;
    g_mounting = mount;
    g_context.fileSize = ZuResFileSize();
    g_context.blockEnd = g_context.fileSize;
    bool ok = ReadBlocks();
    if (!ok) {
        if (!g_error[0]) strlcpy(g_error, "the file is cut short", sizeof(g_error));
        k7qDebugErrorPrintf("Group file %s could not be loaded: %s", fileName, g_error);
        Report();
        ZuSerialiseClose();
        DestroyMadeSince(start);
        // The group that was current may be gone, so it is looked up before being made current
        // again; failing that, the last group or null takes its place.
        m->current = m->groups.Find(before) >= 0 ? before : (m->groups.Size() ? m->groups[m->groups.Size() - 1] : nullptr);
        return nullptr;
    }
    CZuResGroup* made = m->current != before ? m->current : nullptr;
    if (mount && g_directoryDone && made) {
        made->fileVersion = ZuSerialiseGetVersion();
        // The group keeps the open file, so ZuSerialiseClose is not called on this path.
        made->mountedFile = ZuSerialiseDetachFile();
        return made;
    }
    if (mount) {
        k7qDebugErrorPrintf("Group %s is not mountable - it has been loaded in its entirety.", fileName);
        Report();
        if (made) made->Finalise();
    }
    ZuSerialiseClose();
    return made;
}

CZuResGroup* LoadChild(const char* path, bool mount) {
    char name[kSerialisePathSize];
    if (!ReadFileName(path, name)) return nullptr;
    return LoadFile(name, mount);
}

}  // namespace

ZuResLoadContext& ZuResContext() { return g_context; }
CZuResource* ZuResPlaceholder() { return &g_placeholder; }
const char* ZuResLastLoadError() { return g_error; }
void ZuResSetBuildDataHooks(const ZuBuildDataHooks* hooks) { g_resBuildDataHooks = hooks; }

void ZuResSaveLoad(ZuResSavedLoad* saved) {
    saved->serial = ZuSerialiseStateGet();
    saved->context = g_context;
    saved->made = g_made;
    saved->directoryDone = g_directoryDone;
    saved->mounting = g_mounting;
}
void ZuResRestoreLoad(const ZuResSavedLoad& saved) {
    ZuSerialiseStateGet() = saved.serial;
    g_context = saved.context;
    g_made = saved.made;
    g_directoryDone = saved.directoryDone;
    g_mounting = saved.mounting;
}

// Once the stream has failed, the first message is kept as the one closest to the cause: when
// CountFits has refused a count, the caller's second message is dropped. Leftover text on a stream
// that has not failed is overwritten.
void ZuResFail(const char* format, ...) {
    if (!ZuSerialiseFailed() || !g_error[0]) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(g_error, sizeof(g_error), format, args);
        va_end(args);
    }
    ZuSerialiseSetFailed();
}

int64_t ZuResBlockRemaining() { return g_context.blockEnd - ZuSerialiseTell(); }

int64_t ZuResFileSize() {
    int32_t f = ZuSerialiseGetFile();
    if (!f) return 0;
    int64_t at = api::k7qFileTell(f);
    api::k7qFileSeek(f, 0, 2);
    int64_t size = api::k7qFileTell(f);
    api::k7qFileSeek(f, at, 0);
    return size;
}

// The caller has read the class hash; the object reads what follows. A null answer comes with the
// stream marked failed, so callers can simply stop.
CZuResource* ZuResCreateAndRead(uint32_t classHash) {
    CZuManaged* o = ZuClassFactoryCreate(classHash);
    if (!o) {
        k7qDebugErrorPrintf("Class factory does not recognise hash 0x%x", classHash);
        Report();
        ZuResFail("unknown class hash 0x%x", classHash);
        return nullptr;
    }
    auto* r = dynamic_cast<CZuResource*>(o);
    if (!r) {
        ZuResFail("class %s is no resource", o->GetClassName());
        delete o;
        return nullptr;
    }
    r->Serialise();
    // A class whose Serialise did not take the preset name would otherwise leave it to the next
    // object.
    ZuSerialiseStateGet().presetPending = false;
    if (ZuSerialiseStateGet().outOfMemory) {
        ZuResFail("resource of class %s needs more memory than its heap has left", r->GetClassName());
        delete r;
        return nullptr;
    }
    if (ZuSerialiseFailed() || ZuSerialiseTell() > g_context.blockEnd) {
        ZuResFail("resource of class %s runs past its block", r->GetClassName());
        delete r;
        return nullptr;
    }
    return r;
}

// Ends what HandleMembers began for a group with build data, once its resources are read; other
// groups are left alone.
void ZuResApplyBuildData(CZuResGroup* g) {
    if (!(g->flags & CZuResGroup::kBuildData) || !g->buildData) return;
    if (g_resBuildDataHooks) g_resBuildDataHooks->apply(g->buildData, g);
    g->flags &= ~uint32_t(CZuResGroup::kBuildPending);
    g_resResolving = nullptr;
}

// Duplicates are not refused: ZuResSerialiseBlock runs the first record with the hash, so a later
// one waits until the earlier is unregistered.
void ZuResRegisterBlockHandler(uint32_t hash, ZuBlockHandler handler) {
    CZuResManager* m = ZuResManager();
    if (!m) return;
    if (m->handlers.Capacity() == 0) m->handlers.SetCapacity(16);
    m->handlers.PushBack({hash, handler});
}

bool ZuResUnregisterBlockHandler(uint32_t hash) {
    CZuResManager* m = ZuResManager();
    if (!m) return false;
    for (uint32_t i = 0; i < m->handlers.Size(); ++i)
        if (m->handlers[i].hash == hash) {
            m->handlers.Erase(i, i + 1);
            if (m->handlers.Size() == 0) m->handlers.Clear();
            return true;
        }
    return false;
}

void ZuResRegisterDefaultHandlers() {
    for (const DefaultHandler& h : kDefaultHandlers) ZuResRegisterBlockHandler(Hash(h.name), h.handler);
}
void ZuResUnregisterDefaultHandlers() {
    for (const DefaultHandler& h : kDefaultHandlers) ZuResUnregisterBlockHandler(Hash(h.name));
}

// Bytes 3, 7, 2 make version 0x30702. The 16-bit word after them is present from 0x30102 on. A
// short file still answers true here; ReadBlocks notices it by the stream's failure flag.
bool ZuResSerialiseHeader() {
    uint8_t bytes[4] = {0x3d, 3, 7, 2};
    if (ZuSerialiseIsReading()) {
        ZuSerialiseUInt8(bytes, 4);
        uint32_t version = uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        ZuSerialiseSetVersion(version);
        if (version >= 0x30102) ZuSerialiseUInt16(&g_reserved);
    } else {
        ZuSerialiseUInt8(bytes, 4);
        ZuSerialiseSetVersion(kVersionCurrent);
        ZuSerialiseUInt16(&g_reserved);
    }
    return true;
}

uint32_t ZuResSerialiseBlock() {
    CZuResManager* m = ZuResManager();
    uint32_t hash = 0;
    ZuSerialiseUInt32(&hash);
    if (ZuSerialiseFailed() || hash == 0) return 0;
    // The length counts from here and includes its own 4 bytes: with at = 100 and length 24, the
    // contents run from 104 to 124. That is why a length below 4 is refused.
    int64_t at = ZuSerialiseTell();
    uint32_t length = 0;
    ZuSerialiseUInt32(&length);
    if (ZuSerialiseFailed()) return 0;
    if (length < 4 || at + int64_t(length) > g_context.blockEnd) {
        ZuResFail("block %08x claims %u bytes, past the end of the file", hash, length);
        return 0;
    }
    const ZuBlockHandlerRecord* found = nullptr;
    for (const ZuBlockHandlerRecord& h : m->handlers)
        if (h.hash == hash) {
            found = &h;
            break;
        }
    // An unknown block is skipped by its length and still answers its hash, so the walk goes on.
    if (!found) {
        ZuSerialiseSeek(at + length);
        return hash;
    }
    int64_t outer = g_context.blockEnd;
    g_context.blockEnd = at + length;
    found->handler();
    int64_t end = g_context.blockEnd;
    g_context.blockEnd = outer;
    // A handler that stops short or reads on has taken the layout wrongly, and what follows would
    // be read out of step.
    if (!ZuSerialiseFailed() && ZuSerialiseTell() != end)
        ZuResFail("block %08x holds %lld bytes that its reader did not take", hash,
                  static_cast<long long>(end - ZuSerialiseTell()));
    return ZuSerialiseFailed() ? 0 : hash;
}

// ---- list records

void CZuResList::Serialise() {
    ZuSerialiseState& s = ZuSerialiseStateGet();
    CZuResManager* m = ZuResManager();
    CZuResGroup* g = m ? m->current : nullptr;
    uint32_t groupFlags = g ? g->flags : 0;
    uint32_t version = s.version;
    // Tells whether the two flags stand in the file. Without them records carry a class hash, and
    // have lengths unless the group is compact.
    bool bools = !(groupFlags & CZuResGroup::kCompactLists) && (version == 0 || version >= 0x30408);
    bool oneClass = false;
    bool withLengths = !(groupFlags & CZuResGroup::kCompactLists);

    if (!s.reading) {
        CZuManaged::Serialise();
        uint32_t count = resources.Size();
        ZuSerialiseUInt32(&count);
        if (bools) {
            oneClass = true;
            // When the resources share the class the list is named after, the class hash is left
            // out of the records.
            for (CZuManaged* r : resources) oneClass = oneClass && r && Hash(r->GetClassName()) == NameHash();
            withLengths = true;
            ZuSerialiseBool(&oneClass);
            ZuSerialiseBool(&withLengths);
        }
        for (CZuManaged* r : resources) {
            int64_t p0 = ZuSerialiseTell();
            // Holds the place of the length, which is known once the body has been written.
            // Counted from p0, it takes in its own field: 4 bytes of length, 4 of class hash and
            // 20 of body give 28.
            uint32_t length = 0xcdcdcdcdu;
            if (withLengths) ZuSerialiseUInt32(&length);
            uint32_t classHash = Hash(r->GetClassName());
            if (!oneClass) ZuSerialiseUInt32(&classHash);
            r->Serialise();
            if (!withLengths) continue;
            int64_t end = ZuSerialiseTell();
            length = uint32_t(end - p0);
            ZuSerialiseSeek(p0);
            ZuSerialiseUInt32(&length);
            ZuSerialiseSeek(end);
        }
        return;
    }

    g_resListBeingRead = this;
    CZuManaged::Serialise();
    uint32_t count = 0;
    ZuSerialiseUInt32(&count);
    if (!CountFits(count, 4, "resource") || !resources.SetSize(count)) {
        ZuResFail("resource count %u does not fit its block", count);
        g_resListBeingRead = nullptr;
        return;
    }
    for (CZuManaged*& e : resources) e = &g_placeholder;
    // Resources are looked up in the group that GetGroupHashed answers for this name, so a group
    // loaded a second time shares the objects already there.
    CZuResGroup* base = g;
    if (g)
        if (CZuResGroup* first = m->GetGroupHashed(g->NameHash())) base = first;
    if (bools) {
        ZuSerialiseBool(&oneClass);
        ZuSerialiseBool(&withLengths);
    }
    uint32_t read = 0;
    for (; read < count && !ZuSerialiseFailed(); ++read) {
        int64_t p0 = ZuSerialiseTell();
        uint32_t length = 0, classHash = NameHash(), hash = 0;
        if (withLengths) ZuSerialiseUInt32(&length);
        if (!oneClass) ZuSerialiseUInt32(&classHash);
        int64_t p1 = ZuSerialiseTell();
        ZuSerialiseUInt32(&hash);
        if (ZuSerialiseFailed()) break;
        // The least length covers the fields read so far and the 4-byte name hash: 12 when both
        // length and class hash are stored.
        if (withLengths && (length < uint32_t(p1 - p0) + 4 || p0 + int64_t(length) > g_context.blockEnd)) {
            ZuResFail("record %u of list %08x has a bad length %u", read, NameHash(), length);
            break;
        }
        CZuResource* existing = base ? base->GetResHashed(hash, NameHash(), 0x21, true) : nullptr;
        // With a length the stored copy can be jumped over. Without one it has to be read to find
        // its end, and is deleted below in favour of the existing resource.
        if (existing && withLengths) {
            resources[read] = existing;
            ZuSerialiseSeek(p0 + length);
            continue;
        }
        // The name hash has already been taken from the stream, so it is handed on to
        // CZuManaged::Serialise.
        ZuSerialisePresetHash(hash);
        CZuResource* r = ZuResCreateAndRead(classHash);
        if (!r) break;
        if (withLengths && ZuSerialiseTell() != p0 + int64_t(length)) {
            ZuResFail("record %u of list %08x does not match its length", read, NameHash());
            delete r;
            break;
        }
        if (existing) {
            delete r;
            r = existing;
        }
        resources[read] = r;
    }
    g_resListBeingRead = nullptr;
    if (ZuSerialiseFailed()) {
        // Nothing holds the records made so far: they go with the list.
        for (uint32_t i = 0; i < read && i < resources.Size(); ++i) {
            auto* r = static_cast<CZuResource*>(resources[i]);
            if (r != &g_placeholder && r->refCount == 0) delete r;
        }
        resources.SetSize(0);
        return;
    }
    // Counts go up in one step after a complete read, so a failed read has none to take back.
    for (CZuManaged* r : resources) ++static_cast<CZuResource*>(r)->refCount;
}

// ---- loading

CZuResGroup* CZuResManager::LoadGroup(const char* path, bool tryOnly) {
    strlcpy(currentPath, path, sizeof(currentPath));
    g_error[0] = 0;
    char name[kSerialisePathSize];
    CZuResGroup* made = nullptr;
    if (ReadFileName(path, name)) {
        // With tryOnly, a missing file ends quietly here before a read is begun; otherwise the
        // probe is closed and LoadFile opens the file anew.
        int32_t probe = tryOnly ? ZuFileOpen(name, "r") : 1;
        if (probe) {
            if (tryOnly) api::k7qFileClose(probe);
            ZuResSavedLoad saved;
            ZuResSaveLoad(&saved);
            made = LoadFile(name, false);
            ZuResRestoreLoad(saved);
        }
    }
    if (made && current == made) made->Finalise();
    strlcpy(currentPath, "?", sizeof(currentPath));
    return made;
}

}  // namespace zu
