/*
 * Checks the text form of groups: ParseGroupText fills a Group, which is then written and loaded
 * like one built in code. One test parses a mountable library and a group that mounts it, then
 * follows references between them; the other checks the messages for bad statements and the
 * writer's limit on the name.
 */
#include <gtest/gtest.h>

#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

TEST_F(ResTest, TextSourcesWriteLoadableGroups) {
    groupbin::Group lib, top;
    std::string error;
    ASSERT_TRUE(groupbin::ParseGroupText(R"(
# a mountable library
version 3.7.2
group lib
directory mountable
list CZuTestRes
res CZuTestRes "first one" u32:5 hash:second str:"with blank"
res CZuTestRes second u32:6 u32:0 str:
)", &lib, &error)) << error;
    WriteGroup("lib", lib);
    // "second" is not in this group: the hash in "own" can be resolved only through the mounted
    // child "lib".
    ASSERT_TRUE(groupbin::ParseGroupText(R"(
version 3.5.4
group top flags 0x1
child lib mount 1
block Unknown 01020304
hst
list CZuTestRes
res CZuTestRes own u32:7 hash:second str:x
)", &top, &error)) << error;
    WriteGroup("top", top);
    CZuResGroup* t = M().LoadGroup("top", false);
    ASSERT_NE(t, nullptr) << ZuResLastLoadError();
    EXPECT_TRUE(t->flags & CZuResGroup::kShared);
    auto* own = static_cast<CZuTestRes*>(t->GetResNamed("own", "CZuTestRes", 0));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->ref, nullptr);  // from the mounted child, on request
    EXPECT_EQ(static_cast<CZuTestRes*>(own->ref)->value, 6u);
    auto* first = static_cast<CZuTestRes*>(M().GetResNamed("first one", "CZuTestRes", 0));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->text, "with blank");
    // Both references name "second", and the second request must give the object already in
    // memory, not read another.
    EXPECT_EQ(first->ref, own->ref);
}

TEST(GroupText, ErrorsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"list CZuX\n", "line 2: no group statement"},
        {"group g\nres CZuX a\n", "line 2: res comes after a list"},
        {"group g\nlist A\nres A a q:1\n", "line 3: bad field 'q:1'"},
        {"group g\nversion 3.x\n", "line 2: version wants"},
        {"group g\nfrobnicate\n", "line 2: unknown statement 'frobnicate'"},
        {"group g\nblock B 0\n", "line 2: block data is hexadecimal bytes"},
    };
    for (const Case& c : cases) {
        groupbin::Group g;
        std::string error;
        EXPECT_FALSE(groupbin::ParseGroupText(c.text, &g, &error));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and a message may go on after the expected part.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    groupbin::Group g;
    // 64 characters is one more than the limit. The writer must refuse and return no bytes instead
    // of making a file that cannot be loaded.
    g.name = std::string(64, 'n');
    std::string error;
    EXPECT_TRUE(groupbin::WriteGroup(g, &error).empty());
    EXPECT_EQ(error, "the group name is longer than 63 characters");
}

}  // namespace
}  // namespace zu::test
