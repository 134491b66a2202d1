/*
 * Checks the loading of a single group: the layouts of several file versions, lists without record
 * lengths, missing and empty files, and the build style folder. TwoLists describes the group that
 * most of the tests write, and Res fetches objects back straight from one list of the loaded
 * group, so no search through other groups can hide a misplaced resource.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

using groupbin::Group;

// cls names the list, not the class of the object: "d" is found under CZuTestResB although it is a
// CZuTestRes. A missing list gives null.
CZuTestRes* Res(CZuResGroup* g, const char* name, const char* cls = "CZuTestRes") {
    CZuResList* l = g->GetListNamed(cls);
    return l ? static_cast<CZuTestRes*>(l->resources.GetObjNamed(name)) : nullptr;
}

Group TwoLists(uint32_t version) {
    Group g;
    g.version = version;
    g.name = "main";
    g.lists.push_back({"CZuTestRes", {TestRes("a", 1, "b", "alpha"), TestRes("b", 2, "", "beta")}});
    // "c" has the class of its list and "d" does not, so a reader that took the class from the
    // list would build "d" wrongly. The references point forwards (a to b) and across lists (c to
    // a), so they can be resolved only once everything is read.
    g.lists.push_back({"CZuTestResB", {TestRes("c", 3, "a", "", "CZuTestResB"), TestRes("d", 4, "", "", "CZuTestRes")}});
    return g;
}

// Every file version that changes the layout reads back the same group.
TEST_F(ResTest, RoundTripAcrossVersions) {
    for (uint32_t version : {0x30101u, 0x30102u, 0x30401u, 0x30402u, 0x30408u, 0x30504u, 0x30702u}) {
        SCOPED_TRACE(version);
        Group g = TwoLists(version);
        g.hst = true;
        // No reader knows this block; the load must step over its five bytes and carry on.
        g.extra.push_back({groupbin::Hash("SomethingNew"), {1, 2, 3, 4, 5}});
        WriteGroup("groups/main", g);
        CZuResGroup* loaded = M().LoadGroup("groups/main", false);
        ASSERT_NE(loaded, nullptr) << ZuResLastLoadError();
        EXPECT_EQ(loaded->NameHash(), ZuStringHash("main"));
        EXPECT_EQ(M().current, loaded);
        EXPECT_STREQ(M().currentPath, "?");
        EXPECT_TRUE(loaded->flags & CZuResGroup::kFinalised);
        ASSERT_EQ(loaded->lists.Size(), 2u);
        CZuTestRes* a = Res(loaded, "a");
        CZuTestRes* b = Res(loaded, "b");
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->value, 1u);
        EXPECT_STREQ(a->text, "alpha");
        EXPECT_EQ(a->ref, b);  // resolved from its hash
        EXPECT_EQ(a->resolves, 1);
        // The list holds the only counted reference: c->ref points at "a" as well but adds none.
        EXPECT_EQ(a->refCount, 1);
        CZuTestRes* c = Res(loaded, "c", "CZuTestResB");
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->GetClassName(), "CZuTestResB");
        EXPECT_EQ(c->ref, a);
        EXPECT_STREQ(Res(loaded, "d", "CZuTestResB")->GetClassName(), "CZuTestRes");
        // A null class name finds "d" whatever its class or list.
        EXPECT_EQ(M().GetResNamed("d", nullptr, 0), Res(loaded, "d", "CZuTestResB"));
        // The group is destroyed in each round, so the next version starts from an empty manager
        // with no current group.
        M().DestroyGroup(loaded);
        EXPECT_EQ(M().current, nullptr);
        EXPECT_TRUE(EngineErrors().empty()) << EngineErrors()[0];
    }
}

TEST_F(ResTest, CompactListsCarryNoLengths) {
    Group g = TwoLists(0x30702);
    // Without lengths the reader cannot realign itself between records, so "b" and "c" come out
    // right only if every record before them was read to its exact end.
    g.flags = CZuResGroup::kCompactLists;
    WriteGroup("compact", g);
    CZuResGroup* loaded = M().LoadGroup("compact", false);
    ASSERT_NE(loaded, nullptr) << ZuResLastLoadError();
    EXPECT_EQ(Res(loaded, "b")->value, 2u);
    EXPECT_STREQ(Res(loaded, "c", "CZuTestResB")->GetClassName(), "CZuTestResB");
}

TEST_F(ResTest, MissingFilesAndEmptyFiles) {
    // The second argument set to true keeps a missing file quiet; with false the same failure is
    // reported.
    EXPECT_EQ(M().LoadGroup("nowhere", true), nullptr);
    EXPECT_TRUE(EngineErrors().empty());
    EXPECT_EQ(M().LoadGroup("nowhere", false), nullptr);
    EXPECT_TRUE(ErrorSeen("Cannot open file nowhere.bin for serialising (read)."));
    // A header and the end mark: no group.
    PutBytes("empty.bin", {0x3d, 3, 7, 2, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(M().LoadGroup("empty", false), nullptr);
    EXPECT_EQ(M().GetNumGroups(), 0u);
}

TEST_F(ResTest, BuildStyleFolderComesFirst) {
    Group g = TwoLists(0x30702);
    WriteGroup("g", g);
    // The two files differ only in the value of "a", 1 in the plain one and 99 in the folder, so
    // the value tells which was read.
    g.lists[0].resources[0] = TestRes("a", 99);
    WriteGroup("data-sw/g", g);
    CZuResGroup* loaded = M().LoadGroup("g", false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Res(loaded, "a")->value, 99u);
}

}  // namespace
}  // namespace zu::test
