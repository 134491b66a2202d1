/*
 * Serialises a group into its binary form and joins groups built separately. WriteGroup appends
 * named blocks to one byte buffer, each opened by BeginBlock with a placeholder length that
 * EndBlock patches once the contents are known. Resource records take one of two layouts: plain
 * lists, or one optimised run that a directory may index by offset. Failures come back as an empty
 * buffer or false with an error text, so output written so far is never handed out. MergeGroup
 * works on the same Group structure before anything is written.
 */
#include "tools/groupbin/group_writer.h"

#include <algorithm>

#include <cstring>

#include "api/k7q_hash.h"
#include "tools/groupbin/atlas.h"

namespace groupbin {

uint32_t Hash(std::string_view name) { return k7q::Djb2Folded(name); }

void PutU8(Bytes& out, uint8_t v) { out.push_back(v); }
// Low byte first whatever the host's byte order, as in PutU32 and Patch: 0x0102 is stored as 02
// 01.
void PutU16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutI32(Bytes& out, int32_t v) { PutU32(out, uint32_t(v)); }
void PutF32(Bytes& out, float v) {
    uint32_t bits;
    // Copies the bit pattern; a cast would convert the value, and reading it through a pointer of
    // another type is undefined.
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}
void PutString(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

namespace {

// Holds the place of a length until Patch overwrites it.
constexpr uint32_t kPlaceholder = 0xcdcdcdcdu;
// Group flag bit under which list records carry neither lengths nor the two leading bytes.
constexpr uint32_t kCompactLists = 0x10;

// Overwrites four bytes already in the buffer, so at + 4 must not go past its end.
void Patch(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Name hash, placeholder length; answers where the length sits.
size_t BeginBlock(Bytes& out, std::string_view name) {
    PutU32(out, Hash(name));
    size_t at = out.size();
    PutU32(out, kPlaceholder);
    return at;
}
// The length counts its own four bytes but not the name hash before it: an empty block stores 4,
// and one with 10 bytes of contents stores 14.
void EndBlock(Bytes& out, size_t at) { Patch(out, at, uint32_t(out.size() - at)); }

void PutObject(Bytes& out, const Resource& r) {
    PutU32(out, Hash(r.name));
    out.insert(out.end(), r.data.begin(), r.data.end());
}

// Cuts at the first dot of the last path component: "a.b/tree.low.bin" gives "tree". Removing the
// directories first keeps their dots out of the search.
std::string FileStem(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Writes the class hash, the count and the records. From version 3.4.8, unless the lists are
// compact, two bytes follow the count; the first says that all records share the list's class, and
// their own class hashes are then left out.
void PutListRecord(Bytes& out, const Group& g, const List& list) {
    uint32_t classHash = Hash(list.className);
    PutU32(out, classHash);
    PutU32(out, uint32_t(list.resources.size()));
    bool bools = !(g.flags & kCompactLists) && g.version >= 0x30408;
    bool withLengths = !(g.flags & kCompactLists);
    bool oneClass = false;
    if (bools) {
        // An empty list counts as one class, since no record contradicts it.
        oneClass = true;
        for (const Resource& r : list.resources) oneClass = oneClass && Hash(r.className) == classHash;
        PutU8(out, oneClass);
        PutU8(out, 1);
    }
    for (const Resource& r : list.resources) {
        size_t at = out.size();
        if (withLengths) PutU32(out, kPlaceholder);
        if (!oneClass) PutU32(out, Hash(r.className));
        PutObject(out, r);
        // Measured from the length field, so the record's length includes its own four bytes, as
        // in EndBlock.
        if (withLengths) Patch(out, at, uint32_t(out.size() - at));
    }
}

}  // namespace

// Adds part to into, which changes only on success: the work is done on a copy that replaces it at
// the end. The name, the version and the single atlas must agree before anything is combined.
bool MergeGroup(Group* into, const Group& part, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // An empty name marks a group that has nothing merged into it yet, so the first part is taken
    // whole.
    if (into->name.empty()) {
        *into = part;
        return true;
    }
    if (part.name != into->name) return fail("group " + part.name + " is not group " + into->name);
    if (part.version != into->version) return fail("group " + part.name + " is written at another version");
    if (part.atlas && into->atlas) return fail("group " + part.name + " has two atlases");
    Group merged = *into;
    merged.flags |= part.flags;
    merged.hst = merged.hst || part.hst;
    merged.directory = merged.directory || part.directory;
    merged.mountable = merged.mountable || part.mountable;
    merged.optimised = merged.optimised || part.optimised;
    if (part.atlas) merged.atlas = part.atlas;
    merged.children.insert(merged.children.end(), part.children.begin(), part.children.end());
    merged.scales.insert(merged.scales.end(), part.scales.begin(), part.scales.end());
    merged.extra.insert(merged.extra.end(), part.extra.begin(), part.extra.end());
    for (const List& list : part.lists) {
        auto same = std::find_if(merged.lists.begin(), merged.lists.end(),
                                 [&](const List& l) { return l.className == list.className; });
        if (same == merged.lists.end()) {
            merged.lists.push_back(list);
            continue;
        }
        // Each accepted resource joins the list at once, so the check also catches a name that the
        // part itself repeats here.
        for (const Resource& r : list.resources) {
            for (const Resource& had : same->resources)
                if (had.name == r.name) return fail(list.className + " " + r.name + " is given twice");
            same->resources.push_back(r);
        }
    }
    *into = std::move(merged);
    return true;
}

Bytes WriteGroup(const Group& g, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return Bytes();
    };
    if (g.name.size() > 63) return fail("the group name is longer than 63 characters");
    // The count is stored in one byte.
    if (g.children.size() > 255) return fail("a group holds at most 255 children");
    for (const Child& c : g.children)
        if (c.path.size() > 159) return fail("a child path is longer than 159 characters");

    Bytes out;
    PutU8(out, 0x3d);
    PutU8(out, uint8_t(g.version >> 16));
    PutU8(out, uint8_t(g.version >> 8));
    PutU8(out, uint8_t(g.version));
    if (g.version >= 0x30102) PutU16(out, g.reserved);

    size_t at = BeginBlock(out, "ResGroupMembers");
    PutString(out, g.name);
    // Bit 0x4 announces the atlas data that follows, so it is set from the atlas itself and need
    // not be in g.flags.
    PutU32(out, g.atlas ? g.flags | 0x4 : g.flags);
    if (g.atlas) {
        std::string why;
        // The record goes inside the members block, before EndBlock, so the block's length covers
        // it.
        Bytes data = AtlasBytes(*g.atlas, g.version, g.name, &why);
        if (data.empty()) return fail(why.c_str());
        out.insert(out.end(), data.begin(), data.end());
    }
    EndBlock(out, at);

    for (const RawBlock& b : g.extra) {
        PutU32(out, b.hash);
        // The 4 is the length field itself, matching what EndBlock stores for other blocks.
        PutU32(out, uint32_t(b.payload.size() + 4));
        out.insert(out.end(), b.payload.begin(), b.payload.end());
    }

    if (!g.children.empty()) {
        at = BeginBlock(out, "ResGroupChildPaths");
        PutU8(out, uint8_t(g.children.size()));
        for (const Child& c : g.children) {
            PutString(out, c.path);
            if (g.version >= 0x30504) PutU32(out, c.flags);
            PutI32(out, c.scale);
            // A child without a name is known by the stem of its path: "maps/town.bin" is hashed
            // as "town".
            if (g.version >= 0x30402) PutU32(out, Hash(c.name.empty() ? FileStem(c.path) : c.name));
        }
        EndBlock(out, at);
    }

    // A block with no contents; its presence is the information, and its length is 4.
    if (g.hst) EndBlock(out, BeginBlock(out, "ResGroupHST"));

    // Directory entries whose offsets are patched once the records are placed.
    std::vector<std::vector<size_t>> offsetAt(g.lists.size());
    if (g.directory) {
        at = BeginBlock(out, "ResGroupDirectory");
        PutU8(out, g.mountable);
        PutU32(out, uint32_t(g.lists.size()));
        for (size_t l = 0; l < g.lists.size(); ++l) {
            PutU32(out, Hash(g.lists[l].className));
            PutU32(out, uint32_t(g.lists[l].resources.size()));
            for (const Resource& r : g.lists[l].resources) {
                PutU32(out, Hash(r.name));
                // Remembers where this entry's offset sits, in the same list and resource order
                // that the optimised block walks below.
                offsetAt[l].push_back(out.size());
                PutU32(out, 0);
            }
        }
        EndBlock(out, at);
    }

    if (g.optimised || g.directory) {
        at = BeginBlock(out, "ResGroupResourcesOptimised");
        for (size_t l = 0; l < g.lists.size(); ++l)
            for (size_t i = 0; i < g.lists[l].resources.size(); ++i) {
                const Resource& r = g.lists[l].resources[i];
                // The resource gets no record, and its directory entry, if there is one, keeps
                // offset 0.
                if (r.optimisedOut) continue;
                // Offsets count from the start of the output and point at the record's class hash,
                // so this has to run before the record is written.
                if (g.directory) Patch(out, offsetAt[l][i], uint32_t(out.size()));
                PutU32(out, Hash(r.className));
                PutObject(out, r);
            }
        // These records carry no count or length; a zero where the next class hash would be ends
        // the run.
        PutU32(out, 0);
        EndBlock(out, at);
    } else if (!g.lists.empty()) {
        at = BeginBlock(out, "ResGroupResources");
        PutU32(out, uint32_t(g.lists.size()));
        for (const List& l : g.lists) PutListRecord(out, g, l);
        EndBlock(out, at);
    }

    if (!g.scales.empty()) {
        static const char* const kClasses[] = {"CZuModel", "CZuAnim", "CZuAnimSkel", "CZuAnimSkin"};
        // Checked first because the loop below visits only the known classes and would silently
        // drop a scale of any other.
        for (const Scale& s : g.scales) {
            bool known = false;
            for (const char* c : kClasses) known = known || s.className == c;
            if (!known) return fail("build scales apply to CZuModel, CZuAnim, CZuAnimSkel and CZuAnimSkin only");
        }
        at = BeginBlock(out, "ResGroupBuildData");
        // Each class has its slot in this fixed order even when empty: two CZuAnim scales alone
        // give counts 0, 2, 0, 0, with the two entries after the 2.
        for (const char* c : kClasses) {
            uint16_t n = 0;
            for (const Scale& s : g.scales) n = uint16_t(n + (s.className == c));
            PutU16(out, n);
            for (const Scale& s : g.scales)
                if (s.className == c) {
                    PutU32(out, Hash(s.name));
                    PutI32(out, s.scale);
                }
        }
        EndBlock(out, at);
    }

    // A zero in place of a block's name hash closes the output.
    PutU32(out, 0);
    return out;
}

}  // namespace groupbin
