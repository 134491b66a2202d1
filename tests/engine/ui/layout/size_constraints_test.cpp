/*
 * Checks how a minimum, a maximum, a hint and an aspect ratio shape an available size, against
 * results worked out by hand in a table. The setters are then tested for how they normalise
 * negative and unbounded axes, since Apply relies on those normal forms. Last, the constraints
 * travel through a property set, where an unbounded axis is stored as -1 and turned back into U on
 * reading.
 */
#include <gtest/gtest.h>

#include "engine/ui/layout/size_constraints.h"
#include "tests/engine/ui/property/property_fixture.h"

namespace zu::test {
namespace {

constexpr int32_t U = kZuUIUnbounded;

TEST(SizeConstraints, ApplyAndFitAspect) {
    struct Case {
        const char* what;
        CZuVec2 min, max, hint, aspect;
        CZuVec2 available;
        bool useHint, fitInside;
        CZuVec2 want;
    };
    // With both axes bounded, fitInside picks which axis gives way: 100 x 100 at 2:1 becomes 100 x
    // 50 inside and 200 x 100 outside. With one axis unbounded the other decides, so a height of
    // 30 gives a width of 60. The limits hold even against the ratio: 100 x 30 first becomes 60 x
    // 30, then the minimum raises the width to 70.
    const Case cases[] = {
        {"aspect 2:1, fit inside shrinks", {0, 0}, {U, U}, {U, U}, {2, 1}, {100, 100}, false, true, {100, 50}},
        {"aspect 2:1, fit outside grows", {0, 0}, {U, U}, {U, U}, {2, 1}, {100, 100}, false, false, {200, 100}},
        {"aspect 2:1, width unbounded", {0, 0}, {U, U}, {U, U}, {2, 1}, {U, 30}, false, true, {60, 30}},
        {"aspect 2:1, height unbounded", {0, 0}, {U, U}, {U, U}, {2, 1}, {50, U}, false, true, {50, 25}},
        {"minimum wins over maximum", {50, 50}, {10, 10}, {U, U}, {U, U}, {30, 30}, false, true, {50, 50}},
        {"hint fills unbounded axes", {0, 0}, {U, U}, {120, U}, {U, U}, {U, 40}, true, true, {120, 40}},
        {"hint unused without useHint", {0, 0}, {U, U}, {120, U}, {U, U}, {U, 40}, false, true, {U, 40}},
        {"clamped again after the aspect", {70, 0}, {U, U}, {U, U}, {2, 1}, {100, 30}, false, true, {70, 30}},
        {"aspect (0, 3) not in force", {0, 0}, {U, U}, {U, U}, {0, 3}, {10, 10}, false, true, {10, 10}},
        // Products past int32: the height follows from a 64-bit product.
        {"wide aspect, large width", {0, 0}, {U, U}, {U, U}, {1000000, 999999}, {2000000000, U}, false, true,
         {2000000000, 1999998000}},
        {"quotient past int32 saturates", {0, 0}, {U, U}, {U, U}, {1, 4}, {U - 1, U}, false, true, {U - 1, U}},
    };
    for (const Case& c : cases) {
        ZuUISizeConstraints s;
        s.SetSizeMin(c.min);
        s.SetSizeMax(c.max);
        s.SetSizeHint(c.hint);
        s.SetAspectRatio(c.aspect);
        CZuVec2 out{};
        s.Apply(&out, c.available, c.useHint, c.fitInside);
        EXPECT_EQ(out.x, c.want.x) << c.what;
        EXPECT_EQ(out.y, c.want.y) << c.what;
    }
}

TEST(SizeConstraints, SettersNormalise) {
    ZuUISizeConstraints s;
    EXPECT_FALSE(s.HasAspect());
    s.SetSizeMax({-5, 10});
    EXPECT_EQ(s.sizeMax, (CZuVec2{U, 10}));
    // An unbounded minimum could not be met, so it counts as none, just as a negative one does.
    s.SetSizeMin({-1, U});
    EXPECT_EQ(s.sizeMin, (CZuVec2{0, 0}));
    // One unset axis is enough to put the ratio out of force.
    s.SetAspectRatio({-2, 3});
    EXPECT_EQ(s.aspectRatio, (CZuVec2{U, 3}));
    EXPECT_FALSE(s.HasAspect());
}

class SizeConstraintsProperties : public PropertyTest {};

TEST_F(SizeConstraintsProperties, ReadAndWriteThroughTheSet) {
    auto* group = new CZuResGroup();
    group->SetName("<zuui>");
    M().AddGroup(group);
    for (const char* name : {"sizeMin", "sizeMax", "sizeHint", "aspectRatio"}) {
        auto* d = new CZuPropertyDefine("CZuVec2", name);
        M().AddRes("CZuPropertyDefine", d);
    }
    CZuPropertySet set;
    ZuUISizeConstraints s;
    s.SetSizeMax({-5, 10});
    s.WriteSizeMax(&set);
    CZuVec2 v{};
    ASSERT_TRUE(set.GetProperty("sizeMax", &v, true, false));
    EXPECT_EQ(v, (CZuVec2{-1, 10}));  // unbounded as -1
    s.WriteSizeMin(&set);             // (0, 0) equals the define's fallback: nothing written
    EXPECT_FALSE(set.GetProperty("sizeMin", &v, true, false));

    set.SetProperty("aspectRatio", CZuVec2{4, 3});
    // A stored -1 must come back as U and not as a negative hint.
    set.SetProperty("sizeHint", CZuVec2{-1, 7});
    ZuUISizeConstraints r;
    r.ReadAll(&set);
    EXPECT_EQ(r.sizeMax, (CZuVec2{U, 10}));
    EXPECT_EQ(r.sizeHint, (CZuVec2{U, 7}));
    EXPECT_EQ(r.aspectRatio, (CZuVec2{4, 3}));
    EXPECT_TRUE(r.HasAspect());
}

}  // namespace
}  // namespace zu::test
