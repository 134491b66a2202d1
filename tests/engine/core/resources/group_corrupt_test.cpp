/*
 * Builds group files byte by byte, each broken in one way, and checks that LoadGroup returns null,
 * gives the expected reason and frees what it had made. Small helpers make block payloads, and
 * File joins them into a header, named blocks and a zero end mark. The table test keeps one good
 * group loaded and checks after each bad file that it alone is left. The truncation test cuts a
 * good file at every length. Both count groups and live test resources, so anything left behind by
 * one case fails that case.
 */
#include <gtest/gtest.h>

#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

using groupbin::Bytes;
using namespace groupbin;

Bytes Header() { return {0x3d, 3, 7, 2, 0, 0}; }
// The stored length counts its own four bytes, so a payload of 2 bytes is written with 6. A
// non-zero length argument replaces the computed one, which is how a block gets a false length; 0
// means compute it.
void Block(Bytes& out, const char* name, const Bytes& payload, uint32_t length = 0) {
    PutU32(out, Hash(name));
    PutU32(out, length ? length : uint32_t(payload.size() + 4));
    out.insert(out.end(), payload.begin(), payload.end());
}
Bytes Members(const std::string& name, uint32_t flags = 0) {
    Bytes p;
    PutString(p, name);
    PutU32(p, flags);
    return p;
}
// A list record of one CZuTestRes with lengths, its class written out.
Bytes OneList(uint32_t listCount, uint32_t resCount, uint32_t classHash, uint32_t length = 0) {
    // The counts are written as given, but exactly one list with one record follows, so a caller
    // can claim more than the file holds.
    Bytes p;
    PutU32(p, listCount);
    PutU32(p, Hash("CZuTestRes"));
    PutU32(p, resCount);
    PutU8(p, 0);
    PutU8(p, 1);
    Bytes rec;
    PutU32(rec, classHash);
    PutU32(rec, Hash("r"));
    PutU32(rec, 1);
    PutU32(rec, 0);
    PutString(rec, "t");
    // A record's length also counts its own four bytes. The cases below pass 6, which leaves 2
    // bytes and cannot even hold the class hash, and 30, which is more than the record has.
    PutU32(p, length ? length : uint32_t(rec.size() + 4));
    p.insert(p.end(), rec.begin(), rec.end());
    return p;
}
Bytes File(std::initializer_list<std::pair<const char*, Bytes>> blocks, bool end = true) {
    Bytes f = Header();
    for (auto& [name, payload] : blocks) Block(f, name, payload);
    // The zero stands where the next block's name hash would be and ends the file; without it the
    // loader runs out of bytes while looking for another block.
    if (end) PutU32(f, 0);
    return f;
}

TEST_F(ResTest, CorruptFilesFailAndFreeWhatTheyMade) {
    Bytes children;
    PutU8(children, 1);
    PutString(children, std::string(170, 'c'));
    PutU32(children, 0);
    PutI32(children, 4096);
    PutU32(children, 0);
    Bytes hugeChildren;
    // A count of 200 with no entry behind it: the reader has to compare the count with the bytes
    // left before it goes by it.
    PutU8(hugeChildren, 200);
    Bytes directory;
    PutU8(directory, 1);
    PutU32(directory, 1);
    PutU32(directory, Hash("CZuTestRes"));
    PutU32(directory, 0x10000000);
    Bytes optimisedUnknown;
    PutU32(optimisedUnknown, Hash("CZuNoSuchClass"));
    PutU32(optimisedUnknown, 0);
    Bytes pastEnd = Header();
    Block(pastEnd, "ResGroupMembers", Members("g"));
    // Only two payload bytes follow, but the length claims 4000. No reader knows this block, so it
    // is passed over by its length, and that length must be checked against the file's end too.
    Block(pastEnd, "SomethingNew", {1, 2}, 4000);
    PutU32(pastEnd, 0);
    Bytes shortHandler = Header();
    Bytes padded = Members("g");
    // Four bytes more than the members reader takes. The block length includes them, so the loader
    // can notice that the reader stopped short of the end.
    PutU32(padded, 0);
    Block(shortHandler, "ResGroupMembers", padded);
    PutU32(shortHandler, 0);
    // The HST block carries no payload, so these two bytes are left over after its reader.
    Bytes extraHst = File({{"ResGroupMembers", Members("g")}, {"ResGroupHST", {9, 9}}});

    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"name longer than its buffer", File({{"ResGroupMembers", Members(std::string(64, 'n'))}}), "group name"},
        {"block past the end", pastEnd, "past the end of the file"},
        {"members block longer than its reader", shortHandler, "did not take"},
        {"hst block with a payload", extraHst, "did not take"},
        {"list count that cannot fit", File({{"ResGroupMembers", Members("g")}, {"ResGroupResources", OneList(0xffffffff, 1, Hash("CZuTestRes"))}}), "does not fit"},
        {"resource count that cannot fit", File({{"ResGroupMembers", Members("g")}, {"ResGroupResources", OneList(1, 0x40000000, Hash("CZuTestRes"))}}), "does not fit"},
        {"unknown class in a list", File({{"ResGroupMembers", Members("g")}, {"ResGroupResources", OneList(1, 1, Hash("CZuNoSuchClass"))}}), "unknown class"},
        {"class that is no resource", File({{"ResGroupMembers", Members("g")}, {"ResGroupResources", OneList(1, 1, Hash("CZuResGroup"))}}), "no resource"},
        {"record length too short", File({{"ResGroupMembers", Members("g")}, {"ResGroupResources", OneList(1, 1, Hash("CZuTestRes"), 6)}}), "bad length"},
        {"record length too long", File({{"ResGroupMembers", Members("g")}, {"ResGroupResources", OneList(1, 1, Hash("CZuTestRes"), 30)}}), "bad length"},
        {"child path longer than its buffer", File({{"ResGroupMembers", Members("g")}, {"ResGroupChildPaths", children}}), "child entry 0"},
        {"child count that cannot fit", File({{"ResGroupMembers", Members("g")}, {"ResGroupChildPaths", hugeChildren}}), "does not fit"},
        {"directory count that cannot fit", File({{"ResGroupMembers", Members("g")}, {"ResGroupDirectory", directory}}), "does not fit"},
        {"unknown class in optimised records", File({{"ResGroupMembers", Members("g")}, {"ResGroupResourcesOptimised", optimisedUnknown}}), "unknown class"},
        {"build data without a graphics library", File({{"ResGroupMembers", Members("g", CZuResGroup::kBuildData)}}), "build data"},
        {"resources before members", File({{"ResGroupResources", OneList(1, 1, Hash("CZuTestRes"))}}), "before the group's members"},
        {"no end mark", File({{"ResGroupMembers", Members("g")}}, false), "cut short"},
    };
    // A loaded group stays untouched by the bad files that follow it.
    Group keep;
    keep.name = "keep";
    keep.lists.push_back({"CZuTestRes", {TestRes("k", 1)}});
    WriteGroup("keep", keep);
    CZuResGroup* kept = M().LoadGroup("keep", false);
    ASSERT_NE(kept, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file name is used for each case, so an earlier report would satisfy the check
        // below if it stayed in the list.
        EngineErrors().clear();
        PutBytes("bad.bin", c.file);
        EXPECT_EQ(M().LoadGroup("bad", false), nullptr);
        EXPECT_NE(std::string(ZuResLastLoadError()).find(c.reason), std::string::npos) << ZuResLastLoadError();
        EXPECT_TRUE(ErrorSeen("Group file bad.bin could not be loaded"));
        EXPECT_EQ(M().GetNumGroups(), 1u);
        // A failed load must put the current group back to the one set before it.
        EXPECT_EQ(M().current, kept);
        EXPECT_EQ(kept->GetListNamed("CZuTestRes")->resources.Size(), 1u);
        // The one live object is "k"; resources made before the failure was noticed must be gone.
        EXPECT_EQ(CZuTestRes::Live(), 1);
    }
}

// Every cut of a good file (children, lists, optimised records) fails cleanly.
TEST_F(ResTest, EveryTruncationFails) {
    Group child;
    child.name = "child";
    child.lists.push_back({"CZuTestRes", {TestRes("c", 1)}});
    WriteGroup("child", child);
    Group g;
    g.name = "whole";
    g.hst = true;
    // The child's own file stays whole, so a cut after this entry can fail when the child is
    // already loaded. The child must then go too, which the group count of 0 checks.
    g.children = {{"child", 0, 4096, ""}};
    g.lists.push_back({"CZuTestRes", {TestRes("a", 1, "c", "text"), TestRes("b", 2)}});
    g.lists.push_back({"CZuTestResB", {TestRes("d", 3, "", "", "CZuTestResB")}});
    // Qualified because the fixture's WriteGroup puts a file on disk, while this one returns the
    // bytes to be cut.
    Bytes full = groupbin::WriteGroup(g);
    // The cuts run from an empty file to one that lacks only its last byte.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        PutBytes("cut.bin", Bytes(full.begin(), full.begin() + long(cut)));
        EXPECT_EQ(M().LoadGroup("cut", false), nullptr);
        EXPECT_EQ(M().GetNumGroups(), 0u);
        EXPECT_EQ(CZuTestRes::Live(), 0);
    }
    // The whole file has to load, which shows that the failures above came from the cuts and not
    // from the group.
    PutBytes("cut.bin", full);
    EXPECT_NE(M().LoadGroup("cut", false), nullptr);
}

}  // namespace
}  // namespace zu::test
