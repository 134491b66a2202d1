/*
 * Checks the random source of the scripts: its range, its repeatability for a seed and its
 * replacement by a test's own generator.
 */
#include <gtest/gtest.h>

#include "game/scene/random/script_random.h"

using namespace wymr;

namespace {

class Fixed : public CRandom15 {
public:
    int Next() override { return 1234; }
};

TEST(ScriptRandom, DrawsFifteenBitsAndRepeatsForASeed) {
    ScriptSrand(42);
    std::vector<int> first;
    bool high = false;
    for (int i = 0; i < 2000; ++i) {
        int r = ScriptRand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        // At least one draw above 16383 shows that the fifteenth bit is used.
        high = high || r > 16383;
        first.push_back(r);
    }
    EXPECT_TRUE(high);
    ScriptSrand(42);
    for (int r : first) ASSERT_EQ(ScriptRand(), r);
    // The sequence of the seed 1 is fixed: saves and tests rely on exact draws.
    ScriptSrand(1);
    EXPECT_EQ(ScriptRand(), 16838);
    EXPECT_EQ(ScriptRand(), 5758);
}

TEST(ScriptRandom, TestsInstallTheirOwnGenerator) {
    Fixed fixed;
    EXPECT_EQ(SetScriptRandom(&fixed), nullptr);
    EXPECT_EQ(ScriptRand(), 1234);
    // Installing returns the previous generator, and null brings back the built-in one. This must
    // happen before fixed goes out of scope.
    EXPECT_EQ(SetScriptRandom(nullptr), &fixed);
    ScriptSrand(1);
    EXPECT_EQ(ScriptRand(), 16838);
}

}  // namespace
