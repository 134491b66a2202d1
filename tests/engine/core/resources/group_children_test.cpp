/*
 * Writes group files with the groupbin writer, loads them through the resource manager M() and
 * checks how loaded groups relate: parents and children, resources held by reference, mounted
 * files read on request, and the build style directory. The group tests describe a Group in
 * memory, write it under the path that a child entry will name, load the outermost group, then
 * look resources up and compare pointers. A child's file has to be on disk before the group naming
 * it is loaded, and a shared group has to be loaded before the one that borrows from it. The group
 * counts are totals for the whole manager, so they include children.
 */
#include <gtest/gtest.h>

#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

using groupbin::Group;

// Always adds the "CZuTestRes" list, even for an empty res, so a caller may index lists[0]
// straight away, as the mounted test does.
Group Named(const char* name, std::vector<groupbin::Resource> res, uint32_t flags = 0) {
    Group g;
    g.name = name;
    g.flags = flags;
    g.lists.push_back({"CZuTestRes", std::move(res)});
    return g;
}

// Flags 0 lets the search go on into child groups and shared groups. The result is null when
// nothing matches, and the cast is unchecked, so callers must ask only for names that belong to
// CZuTestRes objects.
CZuTestRes* Find(CZuResGroup* g, const char* name) {
    return static_cast<CZuTestRes*>(g->GetResNamed(name, "CZuTestRes", 0));
}

TEST_F(ResTest, ChildrenLoadWithTheirParentAndAreLookedUpThroughIt) {
    WriteGroup("kids/one", Named("one", {TestRes("x", 10)}));
    // y names x, which sits in the sibling "one" and not in "two" itself. This sets up the
    // unresolved reference checked further down.
    WriteGroup("kids/two", Named("two", {TestRes("y", 20, "x")}));
    // p names y, which only a child holds, so p->ref can be filled only if the children are loaded
    // before the parent's own references are resolved.
    Group parent = Named("parent", {TestRes("p", 1, "y")});
    // The second field of a child entry is the mount flag: 0 loads the child whole, while the 1
    // used in later tests asks for it to be mounted.
    parent.children = {{"kids/one", 0, 4096, ""}, {"kids/two", 0, 8192, ""}};
    WriteGroup("parent", parent);

    CZuResGroup* p = M().LoadGroup("parent", false);
    ASSERT_NE(p, nullptr) << ZuResLastLoadError();
    ASSERT_EQ(p->children.Size(), 2u);
    CZuResGroup* two = p->children[1];
    EXPECT_EQ(two->parent, p);
    EXPECT_STREQ(two->path, "kids/two");
    EXPECT_TRUE(two->flags & CZuResGroup::kFinalised);
    // The parent and its two children each count as a group.
    EXPECT_EQ(M().GetNumGroups(), 3u);
    // Loading the children must not leave one of them as the current group; the outer group ends
    // up there.
    EXPECT_EQ(M().current, p);
    CZuTestRes* y = Find(p, "y");
    ASSERT_NE(y, nullptr);
    // The last found group is the one that held the hit, here the child, not the group the search
    // started from. It describes the latest lookup, so it is read before the next Find.
    EXPECT_EQ(ZuResLastFoundGroup(), two);
    EXPECT_EQ(static_cast<CZuTestRes*>(Find(p, "p"))->ref, y);
    // The child resolved while its sibling was loaded: its reference goes through no parent.
    EXPECT_EQ(y->ref, nullptr);
    EXPECT_EQ(Find(p, "x")->value, 10u);
    // The x that flags 0 reached through the parent on the line above is missed with 0x8.
    EXPECT_EQ(p->GetResHashed(ZuStringHash("x"), ZuStringHash("CZuTestRes"), 0x8, true), nullptr);

    // A second parent naming the same child only links it.
    Group other = Named("other", {});
    other.children = {{"kids/two", 0, 4096, ""}};
    WriteGroup("other", other);
    CZuResGroup* o = M().LoadGroup("other", false);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->children[0], two);
    // Linking does not move the parent pointer: it stays with the group that first loaded the
    // child, for as long as that group lives.
    EXPECT_EQ(two->parent, p);
    // Three groups plus "other" make four; a second read of kids/two would have made five.
    EXPECT_EQ(M().GetNumGroups(), 4u);

    // Destroying the parent: "two" is adopted by "other", "one" goes with it.
    M().DestroyGroup(p);
    // Four groups less "parent" and "one" leave "other" and "two".
    EXPECT_EQ(M().GetNumGroups(), 2u);
    EXPECT_EQ(M().GetGroupNamed("one"), nullptr);
    EXPECT_EQ(two->parent, o);
    EXPECT_EQ(M().current, o);
}

TEST_F(ResTest, SharedGroupsServeLookupsAndDuplicatesAreSharedByReference) {
    WriteGroup("common", Named("common", {TestRes("shared", 5)}, CZuResGroup::kShared));
    WriteGroup("private", Named("private", {TestRes("hidden", 6)}));
    ASSERT_NE(M().LoadGroup("common", false), nullptr);
    ASSERT_NE(M().LoadGroup("private", false), nullptr);
    // A group that holds "shared" again reads it by reference: its length lets it be skipped.
    WriteGroup("level", Named("level", {TestRes("shared", 999), TestRes("own", 7, "shared")}));
    CZuResGroup* level = M().LoadGroup("level", false);
    ASSERT_NE(level, nullptr);
    CZuTestRes* shared = Find(M().GetGroupNamed("common"), "shared");
    CZuResList* list = level->GetListNamed("CZuTestRes");
    EXPECT_EQ(list->resources[0], shared);
    EXPECT_EQ(shared->value, 5u);
    // One reference for each list that holds the object: the one in "common" and the one in
    // "level".
    EXPECT_EQ(shared->refCount, 2);
    EXPECT_EQ(Find(level, "own")->ref, shared);
    // Lookups from "level" reach the shared group but not the private one, unless asked.
    EXPECT_EQ(Find(level, "hidden"), nullptr);
    // Flag 0x2 is that request: it reaches "private", which is neither shared nor a relative of
    // "level".
    EXPECT_NE(level->GetResHashed(ZuStringHash("hidden"), ZuStringHash("CZuTestRes"), 0x2, true), nullptr);
    // "shared" sits in the list of "level" itself, by reference, so 0x8, which hid a child's
    // resource in the test above, does not hide it here.
    EXPECT_EQ(level->GetResHashed(ZuStringHash("shared"), ZuStringHash("CZuTestRes"), 0x4 | 0x8, true), shared);
    // Destroying "common" drops one reference of two, so the object lives on and the shared
    // pointer may still be read afterwards.
    M().DestroyGroup(M().GetGroupNamed("common"));
    EXPECT_EQ(shared->refCount, 1);  // still held by "level"
    EXPECT_EQ(list->resources[0], shared);
}

TEST_F(ResTest, DuplicateGroupNameReadsItsOwnResources) {
    WriteGroup("dup", Named("dup", {TestRes("r", 1)}));
    CZuResGroup* first = M().LoadGroup("dup", false);
    // A top-level load of the same path makes a second group, unlike a child entry, which links
    // the group already loaded. The group is not flagged kShared, so the second load builds its
    // own "r" instead of borrowing the first.
    CZuResGroup* second = M().LoadGroup("dup", false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(Find(first, "r"), Find(second, "r"));
    // With two groups of one name, the lookup gives the one loaded first.
    EXPECT_EQ(M().GetGroupNamed("dup"), first);
}

TEST_F(ResTest, MountedChildReadsResourcesOnRequest) {
    // m2 refers to m1, so asking for m2 alone has to bring in two resources.
    Group lib = Named("lib", {TestRes("m1", 11), TestRes("m2", 12, "m1"), TestRes("gone", 13)});
    // This group gets both a directory and the mountable mark. The "plain" group of the next test
    // has neither and is loaded whole, even though its child entry asks for a mount.
    lib.directory = true;
    lib.mountable = true;
    // "gone" is still named in the group, but a request for it gives null and a report.
    lib.lists[0].resources[2].optimisedOut = true;
    WriteGroup("lib", lib);
    Group top = Named("top", {});
    top.children = {{"lib", 1, 4096, ""}};
    WriteGroup("top", top);

    CZuResGroup* t = M().LoadGroup("top", false);
    ASSERT_NE(t, nullptr) << ZuResLastLoadError();
    CZuResGroup* l = t->children[0];
    // A mounted group keeps a non-zero file handle, which later requests read from; 0 means that
    // nothing is mounted.
    EXPECT_NE(l->mountedFile, 0);
    EXPECT_TRUE(l->flags & CZuResGroup::kMountable);
    EXPECT_FALSE(l->flags & CZuResGroup::kFinalised);
    // The list exists already but is empty: mounting reads no resource until one is asked for.
    EXPECT_EQ(l->GetListNamed("CZuTestRes")->resources.Size(), 0u);

    CZuTestRes* m2 = Find(t, "m2");
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m2->value, 12u);
    ASSERT_NE(m2->ref, nullptr);  // its Resolve loaded m1 on demand
    EXPECT_EQ(static_cast<CZuTestRes*>(m2->ref)->value, 11u);
    // m2 was requested and m1 came in through its reference; "gone" adds nothing.
    EXPECT_EQ(l->GetListNamed("CZuTestRes")->resources.Size(), 2u);
    EXPECT_EQ(Find(t, "m2"), m2);  // now in memory

    EXPECT_EQ(Find(t, "gone"), nullptr);
    // Asked twice on purpose: a failed request is not remembered, so each one reports again and
    // the count below is 2.
    EXPECT_EQ(Find(t, "gone"), nullptr);
    int reports = 0;
    // The comparison adds 1 for a message that contains the text and 0 for any other.
    for (const std::string& e : EngineErrors()) reports += e.find("but it was optimised out.") != std::string::npos;
    EXPECT_EQ(reports, 2);
}

TEST_F(ResTest, MountingAFileWithoutDirectoryLoadsItWhole) {
    WriteGroup("plain", Named("plain", {TestRes("q", 3)}));
    Group top = Named("top", {});
    top.children = {{"plain", 1, 4096, ""}};
    WriteGroup("top", top);
    CZuResGroup* t = M().LoadGroup("top", false);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(ErrorSeen("Group plain.bin is not mountable - it has been loaded in its entirety."));
    // The fallback leaves no file open, and the whole group is in memory like an ordinary child.
    EXPECT_EQ(t->children[0]->mountedFile, 0);
    EXPECT_EQ(Find(t, "q")->value, 3u);
}

TEST_F(ResTest, OptimisedRecordsAndBuildScales) {
    Group g;
    g.name = "opt";
    g.optimised = true;
    // The list is called CZuModel, but the last argument gives the record the class CZuTestRes.
    // The two differ so that the checks can tell which one decides where the resource is filed.
    g.lists.push_back({"CZuModel", {TestRes("model", 1, "", "", "CZuTestRes")}});
    g.lists.push_back({"CZuTestRes", {TestRes("t", 2)}});
    WriteGroup("opt", g);
    CZuResGroup* loaded = M().LoadGroup("opt", false);
    ASSERT_NE(loaded, nullptr) << ZuResLastLoadError();
    // Optimised records file each resource under its own class.
    EXPECT_EQ(loaded->GetListNamed("CZuModel"), nullptr);
    EXPECT_EQ(Find(loaded, "model")->value, 1u);

    Group s;
    s.name = "scaled";
    s.lists.push_back({"CZuModel", {TestRes("model", 1)}});
    // The scale names its resource by class and name, and both match the list entry above, so 2048
    // ends up in the scale of that object.
    s.scales.push_back({"CZuModel", "model", 2048});
    WriteGroup("scaled", s);
    CZuResGroup* scaled = M().LoadGroup("scaled", false);
    ASSERT_NE(scaled, nullptr) << ZuResLastLoadError();
    auto* model = static_cast<CZuTestRes*>(scaled->GetResNamed("model", "CZuModel", 0));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->scale, 2048);
}

TEST_F(ResTest, BuildStyleNameLength) {
    EXPECT_TRUE(M().SetBuildStyle(std::string(58, 's').c_str()));
    // The prefix "data-" takes 5 characters, and 5 + 58 = 63 is the longest name accepted. With 59
    // the name would need 64 and is refused.
    EXPECT_EQ(std::strlen(M().BuildStyleDirectory()), 63u);
    EXPECT_FALSE(M().SetBuildStyle(std::string(59, 's').c_str()));
    EXPECT_TRUE(ErrorSeen("Prefixed build style path too long"));
}

// The query is passed as a plain function pointer and so cannot capture the current case; this
// global carries the answer to it.
bool g_hardwareDraws;

// The style a setting names wins, the resource manager's before the graphics library's; without
// one it follows the rasteriser the graphics context draws with.
TEST_F(ResTest, BuildStyleFromSettingsOrTheRasteriser) {
    struct Case {
        const char* settings;
        bool query, hardware;
        const char* directory;
    };
    // With query false no function is registered at all, and the style falls back to "data-sw".
    // The fourth row sets both sections to show which one wins, and the last shows that the
    // graphics library's setting counts when it stands alone.
    const Case cases[] = {
        {"", false, false, "data-sw"},
        {"", true, false, "data-sw"},
        {"", true, true, "data-gles1"},
        {"[RESMANAGER]\nResBuildStyle=mine\n[GX]\nResBuildStyle=theirs\n", true, true, "data-mine"},
        {"[GX]\nResBuildStyle=theirs\n", false, false, "data-theirs"},
    };
    for (const Case& c : cases) {
        // The order matters: the style is chosen in ZuResManagerInit, so the old manager has to go
        // first, and the settings text and the query must be in place before the new one starts.
        // The config device is restarted so that a case does not see the text of the one before.
        ZuResManagerTerminate();
        k7q::ConfigDeviceStop();
        k7q::ConfigDeviceStart();
        k7q::ConfigParseText(c.settings, std::strlen(c.settings), "test");
        g_hardwareDraws = c.hardware;
        // The unary plus turns the lambda into a function pointer, which gives both arms of the
        // choice one type.
        ZuResSetHardwareRasterQuery(c.query ? +[] { return g_hardwareDraws; } : nullptr);
        ZuResManagerInit();
        EXPECT_STREQ(M().BuildStyleDirectory(), c.directory) << c.settings << c.query << c.hardware;
    }
    // The query is global and would otherwise still be set for whichever test runs next in this
    // process.
    ZuResSetHardwareRasterQuery(nullptr);
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// A configured style longer than the directory name holds is reported, not copied over.
class LongStyle : public ResTest {
protected:
    // gtest constructs the fixture before it calls SetUp, so the text is in place by then. 200
    // characters are far beyond the 58 that fit after the prefix.
    LongStyle() { settings_ = "[RESMANAGER]\nResBuildStyle=" + std::string(200, 'x') + "\n"; }
};

// The body sets no style itself, so the report checked here comes from the fixture's start-up. The
// directory is left empty, not cut to the part that would fit.
TEST_F(LongStyle, IsReportedAndLeavesNoDirectory) {
    EXPECT_TRUE(ErrorSeen("Prefixed build style path too long"));
    EXPECT_STREQ(M().BuildStyleDirectory(), "");
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// A linked child that is destroyed leaves the children of the group that linked it.
TEST_F(ResTest, DestroyedGroupLeavesTheGroupsThatLinkedIt) {
    groupbin::Group kid;
    kid.name = "kid";
    WriteGroup("kid", kid);
    groupbin::Group a, b;
    a.name = "a";
    b.name = "b";
    // "a" is loaded first and reads the kid; "b" then only links the same group, so two child
    // lists point at one object.
    a.children = b.children = {{"kid", 0, 4096, ""}};
    WriteGroup("a", a);
    WriteGroup("b", b);
    CZuResGroup* ga = M().LoadGroup("a", false);
    CZuResGroup* gb = M().LoadGroup("b", false);
    ASSERT_TRUE(ga && gb);
    CZuResGroup* k = M().GetGroupNamed("kid");
    ASSERT_EQ(gb->children.Size(), 1u);
    // Both lists must drop the kid here, or they would keep a pointer to a destroyed group.
    M().DestroyGroup(k);
    EXPECT_EQ(ga->children.Size(), 0u);
    EXPECT_EQ(gb->children.Size(), 0u);
}

// A group file among its own children, directly or through another, loads once: the child
// that would read it again is left out and reported. Named twice, it would be read 2^n times.
TEST_F(ResTest, AGroupFileAmongItsOwnChildrenLoadsOnce) {
    groupbin::Group loop, through;
    loop.name = "loop";
    loop.children = {{"loop", 0, 4096, "elsewhere"}, {"loop", 0, 4096, "elsewhere"}};
    WriteGroup("loop", loop);
    CZuResGroup* g = M().LoadGroup("loop", false);
    ASSERT_NE(g, nullptr) << ZuResLastLoadError();
    EXPECT_EQ(g->children.Size(), 0u);
    EXPECT_EQ(M().GetNumGroups(), 1u);
    EXPECT_TRUE(ErrorSeen("Group file loop.bin is among the groups that name it")) << EngineErrors().size();
    M().DestroyGroup(g);

    // Through a second file, which keeps its own place under the first.
    loop.children = {{"through", 0, 4096, ""}};
    through.name = "through";
    through.children = {{"loop", 0, 4096, "elsewhere"}, {"loop", 0, 4096, "elsewhere"}};
    WriteGroup("loop", loop);
    WriteGroup("through", through);
    // The same message is expected again, so the one from the first half must not be there to
    // match.
    EngineErrors().clear();
    g = M().LoadGroup("loop", false);
    ASSERT_NE(g, nullptr) << ZuResLastLoadError();
    ASSERT_EQ(g->children.Size(), 1u);
    EXPECT_STREQ(g->children[0]->path, "through");
    // "through" itself is kept; only its two entries for "loop" are left out, which gives two
    // groups in all.
    EXPECT_EQ(g->children[0]->children.Size(), 0u);
    EXPECT_EQ(M().GetNumGroups(), 2u);
    EXPECT_TRUE(ErrorSeen("Group file loop.bin is among the groups that name it"));
    M().DestroyGroup(g);

    // The file the group fuzzer found: an old version's group naming itself twice as "f".
    const groupbin::Bytes found = {
        0x3d, 0x03, 0x04, 0xba, 0x00, 0x00, 0x87, 0xe0, 0x81, 0x80, 0x0c, 0x00, 0x00, 0x00,
        0x6f, 0x6c, 0x64, 0x00, 0x10, 0x00, 0x00, 0x00, 0xc0, 0x5d, 0x49, 0x3b, 0x0f, 0x00,
        0x00, 0x00, 0x01, 0x66, 0x00, 0x66, 0xe6, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
        0xe0, 0x81, 0x80, 0x0c, 0x00, 0x00, 0x00, 0x6f, 0x6c, 0x64, 0x00, 0x10, 0x00, 0x00,
        0x00, 0xc0, 0x5d, 0x49, 0x3b, 0x0f, 0x00, 0x00, 0x00, 0x01, 0x66, 0x00, 0x66, 0xe6,
        0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00, 0x00,
    };
    PutBytes("f.bin", found);
    EngineErrors().clear();
    // The result is not checked: what counts is that the load ends, names the repeated file and
    // makes few reports.
    M().LoadGroup("f", false);
    EXPECT_TRUE(ErrorSeen("Group file f.bin is among the groups that name it"));
    EXPECT_LE(EngineErrors().size(), 8u);
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// Many records, skipped by their lengths across the reader's buffered stretches.
TEST_F(ResTest, LargeGroupsSkipSharedRecordsAcrossTheReadAhead) {
    groupbin::Group common, level;
    common.name = "common";
    common.flags = CZuResGroup::kShared;
    level.name = "level";
    common.lists.push_back({"CZuTestRes", {}});
    level.lists.push_back({"CZuTestRes", {}});
    for (int i = 0; i < 3000; ++i) {
        std::string name = "r" + std::to_string(i);
        common.lists[0].resources.push_back(TestRes(name, uint32_t(i), "", "shared text"));
        // The value 0 and this text differ from the record in "common", so a record that was read
        // instead of skipped would show.
        level.lists[0].resources.push_back(TestRes(name, 0, "", "never read"));
    }
    // This record comes after 3000 skipped ones, so an error in any skip would put the reader in
    // the wrong place for it. It refers to the last borrowed resource.
    level.lists[0].resources.push_back(TestRes("own", 77, "r2999"));
    WriteGroup("common", common);
    WriteGroup("level", level);
    ASSERT_NE(M().LoadGroup("common", false), nullptr);
    CZuResGroup* l = M().LoadGroup("level", false);
    ASSERT_NE(l, nullptr) << ZuResLastLoadError();
    CZuResList* list = l->GetListNamed("CZuTestRes");
    ASSERT_EQ(list->resources.Size(), 3001u);
    // The value 1234 can only come from "common", as the record in "level" holds 0.
    EXPECT_EQ(static_cast<CZuTestRes*>(list->resources[1234])->value, 1234u);
    auto* own = static_cast<CZuTestRes*>(list->resources[3000]);
    EXPECT_EQ(own->value, 77u);
    ASSERT_NE(own->ref, nullptr);
    EXPECT_EQ(static_cast<CZuTestRes*>(own->ref)->value, 2999u);
    // 3000 objects from "common" plus "own" make 3001; building the repeated records as well would
    // give about twice that.
    EXPECT_EQ(CZuTestRes::Live(), 3001);
}

}  // namespace
}  // namespace zu::test
