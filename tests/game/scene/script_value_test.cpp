/*
 * Checks the script value type and the fixed-point number under it, against expected fields and
 * against plain double arithmetic. Small builders make values from numbers, texts and references,
 * and tables or nested loops run them through the operators. The ScriptValueTest cases run with
 * the test world installed, because clan, tribe and person names are resolved through it. Copies,
 * moves and in-place operators are compared through Fingerprint, which turns a value into one
 * string. The ScriptNumber cases need no world: there PlainFromDouble gives the expected result,
 * and ExpectDoubleForm sets the operators beside it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/scene/save/save_file.h"
#include "game/scene/value/script_value.h"
#include "tests/game/scene/world_fixture.h"

using namespace wymr;

namespace scene_test {
namespace {

// The double constructor does more than split a number: a double that equals a tagged word becomes
// that reference, so Num(2146631687.0) is clan 7, 0x7FF30007.
CScriptValue Num(double x) { return CScriptValue(x); }
// SetText on a number keeps the number, so WithText(2, "ab") still counts as 2 in a sum.
CScriptValue WithText(double x, const char* text) {
    CScriptValue v(x);
    v.SetText(text);
    return v;
}
// DivideInto writes the quotient to result and leaves x as the dividend. The optional pointer
// hands x back after the call, so a test can see that dividing 5 by 0 left the 5 in place.
CScriptValue Divided(double a, double b, CScriptValue* dividend = nullptr) {
    CScriptValue x(a), result;
    x.DivideInto(CScriptValue(b), result);
    if (dividend) *dividend = x;
    return result;
}
// Applies an in-place change to its own copy and returns that, so compound operators and setters
// fit into one table row. change has to take its argument by reference, or its effect is lost.
template <typename F>
CScriptValue After(CScriptValue v, F change) {
    change(v);
    return v;
}

// One row: how to make a value and the fields it must then hold. The fraction is in 1/65536 steps
// and counts away from 0. The sign has its own flag because a whole part of 0 cannot carry one:
// -1.25 is -1, 16384, true, while -0.5 is 0, 32768, true.
struct ValueCase {
    const char* name;
    std::function<CScriptValue()> make;
    int32_t whole;
    uint16_t fraction;
    bool negative;
    bool isSet;
};

// The conversion as the double form always made it: the whole part truncated and saturated,
// the fraction what is left below 1, in 1/65536 steps.
CScriptNumber PlainFromDouble(double x) {
    // NaN and out-of-range values are sorted out before the cast, since converting them to int32_t
    // is undefined in C++. NaN is unequal to itself, which is how the first test finds it.
    const int32_t whole = !(x == x)               ? 0
                          : x >= 2147483647.0     ? INT32_MAX
                          : x <= -2147483648.0    ? INT32_MIN
                                                  : static_cast<int32_t>(x);
    // Measured against the whole part after saturation: 2147483647.5 keeps a rest of 0.5 and so a
    // fraction of 32768, while 2147483648.0 leaves exactly 1 and gets 0. With NaN the comparison
    // is false and the fraction is 0 too. A tiny negative such as -1e-9 ends as 0, 0 with the sign
    // flag still set.
    const double rest = std::fabs(x - whole);
    return {whole, rest < 1.0 ? static_cast<uint16_t>(rest * 65536.0) : uint16_t(0), x < 0};
}

// A number of n steps of 1/65536, as the value operators store it.
CScriptNumber FromSteps(int64_t n) {
    // Negating in unsigned arithmetic is defined even for the lowest int64_t. For n = -81920 the
    // magnitude is 81920: shifted right by 16 it gives whole 1, its low 16 bits give fraction
    // 16384, and the sign comes back as whole -1 with the flag set, which is -1.25.
    const uint64_t magnitude = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    // The whole part has 32 bits, so n must stay within -2^47 to 2^47 - 1. Kept unsigned until the
    // sign is applied, a magnitude of 2^31 becomes INT32_MIN without signed overflow.
    const auto whole = static_cast<uint32_t>(magnitude >> 16);
    return {static_cast<int32_t>(n < 0 ? 0 - whole : whole), static_cast<uint16_t>(magnitude), n < 0};
}

// The sign is printed apart from the whole part, so that 0,0,- and 0,0,+ stay different in
// comparisons and messages.
std::string Fields(CScriptNumber n) {
    return std::to_string(n.Whole()) + "," + std::to_string(n.Fraction()) + (n.Negative() ? ",-" : ",+");
}

// The enumerators index the text "+-/" in the failure message, so their order must match it.
enum class Op { Sum, Difference, Quotient };

// The operator against the double form of it.
void ExpectDoubleForm(Op op, CScriptNumber a, CScriptNumber b) {
    CScriptNumber fast, plain;
    switch (op) {
    case Op::Sum:
        fast = CScriptNumber::Sum(a, b), plain = PlainFromDouble(a.ToDouble() + b.ToDouble());
        break;
    case Op::Difference:
        fast = CScriptNumber::Difference(a, b), plain = PlainFromDouble(a.ToDouble() - b.ToDouble());
        break;
    case Op::Quotient:
        // Dividing by 0 follows the doubles here: 5 / 0 is infinity and must saturate to
        // INT32_MAX. The 2000000000 expected from a division of script values belongs to
        // CScriptValue::DivideInto, not to this operator.
        fast = CScriptNumber::Quotient(a, b), plain = PlainFromDouble(a.ToDouble() / b.ToDouble());
        break;
    }
    // The texts are built only for a mismatch, which matters because the step-by-step quotient
    // test makes over 24 million calls. The failure is non-fatal, so the remaining pairs still
    // run.
    if (fast == plain) return;
    ADD_FAILURE() << Fields(a) << " " << "+-/"[int(op)] << " " << Fields(b) << ": " << Fields(fast)
                  << ", the double form " << Fields(plain);
}

class ScriptValueTest : public testing::Test {
protected:
    // A fixture member is constructed before the test body and destroyed after it, so the world
    // stays installed while the test's values are alive.
    WorldScope world_;
};

// A single reference holds a tagged word such as 0x7FF30007, and a set of clans holds 0x7FFB0000
// whatever its members. A set that shrinks to one member reads as that plain reference again, and
// one left without members reads as 0.
TEST_F(ScriptValueTest, OperationsGiveTheStoredFields) {
    const int32_t clan7 = 0x7FF30007, clan9 = 0x7FF30009;
    // In the row 6.75 & 3.5 the whole parts and the fractions are combined apart: 6 & 3 = 2 and
    // 49152 & 32768 = 32768, which is 2.5. With an integer operand the left side decides: 4 |= 1
    // sets a bit and gives 5, while clan 7 |= 9 adds a member. Member indices end at 127, so
    // 0x7FF30080, index 128, is not added.
    const ValueCase cases[] = {
        {"-1.25 from a double", [] { return Num(-1.25); }, -1, 16384, true, false},
        {"-0.5 keeps its sign in the flag", [] { return Num(-0.5); }, 0, 32768, true, false},
        {"a double holding a tagged word is that reference", [] { return Num(2146631687.0); }, clan7, 0, false, false},
        {"unary minus of -1.25", [] { return -Num(-1.25); }, 1, 16384, false, false},
        {"unary minus of 0.5", [] { return -Num(0.5); }, 0, 32768, true, false},
        {"unary minus leaves a reference", [] { return -Clan(7); }, clan7, 0, false, false},
        {"5 / 0 gives 2000000000", [] { return Divided(5, 0); }, 2000000000, 0, false, false},
        {"-5 / 0 gives -2000000000", [] { return Divided(-5, 0); }, -2000000000, 0, true, false},
        {"0 / 0 gives 2000000000", [] { return Divided(0, 0); }, 2000000000, 0, false, false},
        {"5 / 0 leaves 5 in the dividend",
         [] {
             // Starts as 0, so the 5 read afterwards can only have come from the dividend.
             CScriptValue dividend;
             Divided(5, 0, &dividend);
             return dividend;
         },
         5, 0, false, false},
        {"7 / 2", [] { return Divided(7, 2); }, 3, 32768, false, false},
        {"0 + clan 7", [] { return Num(0) + Clan(7); }, clan7, 0, false, false},
        {"clan 7 + clan 7", [] { return Clan(7) + Clan(7); }, clan7, 0, false, false},
        {"clan 7 + clan 9 is a set of clans", [] { return Clan(7) + Clan(9); }, 0x7FFB0000, 0, false, true},
        {"{7, 9} - clan 9 reads as clan 7", [] { return Clans({7, 9}) - Clan(9); }, clan7, 0, false, false},
        {"clan 7 - clan 7", [] { return Clan(7) - Clan(7); }, 0, 0, false, false},
        {"clan 9 - {7, 9} reads as clan 7", [] { return Clan(9) - Clans({7, 9}); }, clan7, 0, false, false},
        {"members are matched by index alone",
         [] { return Clans({7, 9}) - Ref(kScriptTribeTag, 9); }, clan7, 0, false, false},
        {"{7, 9} & {9, 11}", [] { return After(Clans({7, 9}), [](auto& v) { v &= Clans({9, 11}); }); },
         clan9, 0, false, false},
        {"{7, 9} & clan 9", [] { return After(Clans({7, 9}), [](auto& v) { v &= Clan(9); }); }, clan9, 0, false, false},
        {"{7, 9} & clan 3", [] { return After(Clans({7, 9}), [](auto& v) { v &= Clan(3); }); }, 0, 0, false, false},
        {"number & number is bitwise", [] { return After(Num(6.75), [](auto& v) { v &= Num(3.5); }); },
         2, 32768, false, false},
        {"4 |= 1", [] { return After(Num(4), [](auto& v) { v |= 1; }); }, 5, 0, false, false},
        {"clan 7 |= 9 adds member 9", [] { return After(Clan(7), [](auto& v) { v |= 9; }); }, 0x7FFB0000, 0, false, true},
        {"set += 3 adds a member", [] { return After(Clans({7, 9}), [](auto& v) { v += int16_t(3); }); },
         0x7FFB0000, 0, false, true},
        {"set -= 9 keeps clan 7", [] { return After(Clans({7, 9}), [](auto& v) { v -= int16_t(9); }); },
         clan7, 0, false, false},
        {"2.5 * -2", [] { return After(Num(2.5), [](auto& v) { v *= Num(-2); }); }, -5, 0, true, false},
        {"a member index of 128 is not added",
         [] { return After(Clans({7, 9}), [](auto& v) { v.AddMember(0x7FF30080); }); }, 0x7FFB0000, 0, false, true},
        {"a reference to index 200 made a set counts as 0",
         [] { return After(Clan(200), [](auto& v) { v.MakeSet(); v.CountMembers(); }); }, 0, 0, false, false},
        {"SetText on a set clears it to 0 first", [] { return After(Clans({7, 9}), [](auto& v) { v.SetText("x"); }); },
         0, 0, false, false},
    };
    for (const ValueCase& c : cases) {
        CScriptValue v = c.make();
        // The four checks are independent and non-fatal: a wrong row reports each field that
        // differs, and the loop goes on.
        EXPECT_EQ(v.Whole(), c.whole) << c.name;
        EXPECT_EQ(v.Fraction(), c.fraction) << c.name;
        EXPECT_EQ(v.Negative(), c.negative) << c.name;
        EXPECT_EQ(v.IsSet(), c.isSet) << c.name;
    }
}

// Order comparisons act as if rounded to thousandths, equality does not: 1.0004 and 1.0001 both
// become 1.000, so neither is greater, yet == tells them apart by their fractions, 26 and 6.
// LessThanInt takes 2.9996 to 3.000 and 2.9994 to 2.999 in the same way. Equality also looks at
// texts, and two sets of clans compare equal even when their members differ.
TEST_F(ScriptValueTest, ComparisonsAndTestsFollowTheirRules) {
    CScriptValue abc = WithText(0, "abc"), abc7 = WithText(7, "abc");
    // The conditions are evaluated while the table is built; the loop below only reports them by
    // name.
    const std::pair<const char*, bool> cases[] = {
        {"1.0004 > 1.0001 is false", !(Num(1.0004) > Num(1.0001))},
        {"1.0001 < 1.0004 is false", !(Num(1.0001) < Num(1.0004))},
        {"1.0004 >= 1.0001 holds", Num(1.0004) >= Num(1.0001)},
        {"1.0001 <= 1.0004 holds", Num(1.0001) <= Num(1.0004)},
        {"1.0004 == 1.0001 is false", !(Num(1.0004) == Num(1.0001))},
        {"2 < 3", Num(2) < Num(3)},
        {"2.0004 < 2 is false after rounding", !(Num(2.0004) < Num(2))},
        {"LessThanInt rounds its own fraction", !Num(2.9996).LessThanInt(3) && Num(2.9994).LessThanInt(3)},
        {"{7, 9} == {3}", Clans({7, 9}) == Clans({3, 5})},
        {"a set never equals a reference", Clans({7, 9}) != Clan(7)},
        {"text abc with 0 differs from the number 0", abc != Num(0)},
        {"text abc with 0 differs from 5", abc != Num(5)},
        {"text abc equals any value with the text abc", abc == abc7},
        {"number 0 with a one-letter text is true", WithText(0, "x").IsTrue()},
        {"every reference is true", Clan(7).IsTrue()},
        {"0 is false", !Num(0).IsTrue()},
        {"EqualsInt needs no fraction", Num(3).EqualsInt(3) && Num(3.5).NotEqualsInt(3)},
        {"a set contains its member words", Clans({7, 9}).Contains(0x7FF30009) && !Clans({7, 9}).Contains(0x7FF40009)},
        {"a number contains its own word", Num(12).Contains(12)},
    };
    for (auto [name, holds] : cases) EXPECT_TRUE(holds) << name;
}

// ToInt rounds down, not towards 0: -3.75 gives -4 and -0.5 gives -1, although the stored whole
// parts are -3 and 0. ToShort keeps the low 16 bits, 70000 - 65536 = 4464. An index getter of the
// wrong kind gives 0, as TribeIndex does for a clan.
TEST_F(ScriptValueTest, ConversionsAndIndices) {
    EXPECT_EQ(Num(-3.75).ToInt(), -4);
    EXPECT_EQ(Num(3.75).ToInt(), 3);
    EXPECT_EQ(Num(-0.5).ToInt(), -1);
    EXPECT_EQ(Num(70000).ToShort(), static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_DOUBLE_EQ(Num(-2.5).ToDouble(), -2.5);
    EXPECT_EQ(CScriptValue(0x7FF30000 | 50, 0).ClanIndex(), 0) << "beyond the 44 clans";
    EXPECT_EQ(Clan(44).ClanIndex(), 44);
    EXPECT_EQ(Clans({9, 7}).ClanIndex(), 7) << "a set's first member";
    EXPECT_EQ(Ref(kScriptPersonTag, 300).PersonIndex(), 300) << "no range check";
    EXPECT_EQ(Clan(7).TribeIndex(), 0);
}

// A number shows its stored whole part, so -3.75 reads "-3" where ToInt gives -4. A reference is
// looked up in the test world: clan 50 exceeds its 44 clans, tribe 4 its 3 tribes, and person 9
// has no name there.
TEST_F(ScriptValueTest, DisplayTexts) {
    CScriptValue list = Clans({7, 9}), invalid = Clan(50), number = Num(-3.75), clan = Clan(2);
    EXPECT_STREQ(list.Text(), "(a list)");
    EXPECT_STREQ(invalid.Text(), "(invalid clan)");
    EXPECT_STREQ(number.Text(), "-3");
    EXPECT_STREQ(clan.Text(), "Ernalda");
    EXPECT_EQ(clan.OwnText(), "Ernalda") << "the name is kept as the value's text";
    CScriptValue tribe = Ref(kScriptTribeTag, 4), nobody = Ref(kScriptPersonTag, 9);
    EXPECT_STREQ(tribe.Text(), "(invalid tribe)");
    EXPECT_STREQ(nobody.Text(), "(invalid person)");
    // Cleared first, so the 2 found afterwards shows that Text passed on the sex which the world
    // reported with the name.
    ScriptSubjectSex = 0;
    CScriptValue person = Ref(kScriptPersonTag, 1);
    EXPECT_STREQ(person.Text(), "Vareena");
    EXPECT_EQ(ScriptSubjectSex, 2);
    EXPECT_EQ(person.Fraction(), 2) << "the sex travels in the fraction";
    // Numbers share a ring of 12 texts.
    CScriptValue first = Num(1);
    const char* kept = first.Text();
    // The first text and these 11 fill the 12 places, so the first is still intact. A 13th would
    // reuse its place, so the pointer that Text returns for a number must not be kept for long.
    for (int i = 0; i < 11; ++i) Num(100 + i).Text();
    EXPECT_STREQ(kept, "1");
}

TEST_F(ScriptValueTest, TextsJoinWhenNumbersAreAdded) {
    // With a text on the left operand, the right number is appended as digits while the numbers
    // are added as usual: "ab" and 5 give "ab5", 2 and 5 give 7.
    CScriptValue sum = WithText(2, "ab") + Num(5);
    EXPECT_EQ(sum.OwnText(), "ab5");
    EXPECT_EQ(sum.ToInt(), 7);
    CScriptValue plain = Num(2) + Num(0.5);
    EXPECT_FALSE(plain.HasText());
}

// Members come out by ascending index whatever the order of adding: 100, 3, 40 yield 0x7FF30003,
// 0x7FF30028 and 0x7FF30064, then 0 as the end mark. Member counts from 1. A single reference acts
// as its own first member, and a number has none.
TEST_F(ScriptValueTest, MembersIterateInOrderAndCacheTheCursor) {
    CScriptValue set = Clans({100, 3, 40});
    EXPECT_EQ(set.CountMembers(), 3);
    set.ResetCursor();
    EXPECT_EQ(set.NextMember(), 0x7FF30003);
    EXPECT_EQ(set.NextMember(), 0x7FF30028);
    CScriptValue current;
    // Hands out the member the cursor stands on, with its name as text, and does not advance: the
    // following NextMember goes on to clan 100.
    set.CurrentMember(current);
    EXPECT_EQ(current.Whole(), 0x7FF30028);
    EXPECT_EQ(current.OwnText(), "Clan40");
    EXPECT_EQ(set.NextMember(), 0x7FF30064);
    EXPECT_EQ(set.NextMember(), 0);
    // Adding below the cursor moves it; the cached member stays right.
    CScriptValue again = Clans({10, 20});
    EXPECT_EQ(again.Member(2), 0x7FF30014);
    // The cursor rests on clan 20, second of {10, 20}. Clan 5 goes in front of it, so clan 20 must
    // now answer as the third member, and after the removal as the second again.
    again.AddClan(5);
    EXPECT_EQ(again.Member(3), 0x7FF30014);
    EXPECT_EQ(again.Member(1), 0x7FF30005);
    again.RemoveMember(5);
    EXPECT_EQ(again.Member(2), 0x7FF30014);
    EXPECT_EQ(Num(5).Member(1), 0);
    EXPECT_EQ(Clan(7).Member(1), 0x7FF30007);
    EXPECT_EQ(Clan(7).Member(2), 0);
}

// The lists hold ids ordered by name, not by number: Harmast, person 2, comes before Vareena,
// person 1. A single reference gives a list of one, and asking a clan for person ids gives an
// empty list.
TEST_F(ScriptValueTest, IdsByNameSortBytewiseWithPrefixesFirst) {
    // Elmal, Ernalda, Ernaldas (the prefix first), Orlanth.
    CScriptValue set = Clans({1, 2, 3, 4});
    EXPECT_EQ(set.ClanIdsByName(), (std::vector<int16_t>{3, 2, 4, 1}));
    CScriptValue persons = Ref(kScriptPersonTag, 1) + Ref(kScriptPersonTag, 2);
    EXPECT_EQ(persons.PersonIdsByName(), (std::vector<int16_t>{2, 1}));
    EXPECT_EQ(Clan(3).ClanIdsByName(), std::vector<int16_t>{3});
    EXPECT_TRUE(Clan(3).PersonIdsByName().empty());
}

// Everything a value holds: its saved bytes (whole, fraction, sign, text, members), the member
// its cursor caches and its count. Reads the value itself, so no copy is involved.
std::string Fingerprint(CScriptValue& v) {
    std::string bytes;
    SaveFileBindMemory(&bytes);
    // Saving comes before CountMembers at the end, because counting may change the value and the
    // bytes must show it as it was handed in.
    v.Save();
    CScriptValue current;
    v.CurrentMember(current);
    current.Save();
    // Unbinds the local string before it goes out of scope; a later save would otherwise write
    // into a dead object.
    SaveFileBindMemory(nullptr);
    return bytes + "|" + std::to_string(v.CountMembers());
}

// Every source is copied and moved, both into new values and onto each target, and the result must
// match a separately made twin. The targets bring a number, a text or members of their own, which
// the assignment has to replace completely.
TEST_F(ScriptValueTest, CopiesAndMovesGiveTheSameValueAsTheSource) {
    const std::string sso15(15, 'q'), heap16(16, 'r'), longText(100, 's');
    const std::pair<const char*, std::function<CScriptValue()>> sources[] = {
        {"zero", [] { return CScriptValue(); }},
        {"-0.5", [] { return Num(-0.5); }},
        {"a large number", [] { return Num(2146500000.75); }},
        {"0 with an empty text set", [] { return WithText(0, ""); }},
        {"a one-letter text", [] { return WithText(0, "x"); }},
        {"15 letters, the longest kept inline", [&] { return WithText(3, sso15.c_str()); }},
        {"16 letters", [&] { return WithText(-2.25, heap16.c_str()); }},
        {"100 letters", [&] { return WithText(0, longText.c_str()); }},
        {"a clan with its name", [] { return After(Clan(2), [](auto& v) { v.Text(); }); }},
        {"a person carrying a sex", [] { return After(Ref(kScriptPersonTag, 1), [](auto& v) { v.Text(); }); }},
        {"a set with its cursor on a member",
         [] { return After(Clans({100, 3, 40}), [](auto& v) { v.Member(2); }); }},
        {"a set still to be recounted", [] { return After(Clans({7}), [](auto& v) { v.UniteWith(Clans({9, 11})); }); }},
        {"a set of one index too large to count", [] { return After(Clan(200), [](auto& v) { v.MakeSet(); }); }},
    };
    const std::pair<const char*, std::function<CScriptValue()>> targets[] = {
        {"onto zero", [] { return CScriptValue(); }},
        {"onto a long text", [&] { return WithText(9, longText.c_str()); }},
        {"onto a set", [] { return After(Clans({5, 6, 7}), [](auto& v) { v.Member(3); }); }},
    };
    // The fingerprint of a default value. Moved-from values must match it, which is stricter than
    // the valid but unspecified state that the standard library promises for most of its own
    // types.
    const std::string cleared = [] {
        CScriptValue v;
        return Fingerprint(v);
    }();
    for (const auto& [name, make] : sources) {
        CScriptValue plain = make();
        const std::string expected = Fingerprint(plain);
        // This value is only copied from and never fingerprinted, since counting its members could
        // change what the later copies start from.
        const CScriptValue source = make();
        CScriptValue copied(source);
        EXPECT_EQ(Fingerprint(copied), expected) << name << ": copy construction";
        CScriptValue from = make();
        CScriptValue moved(std::move(from));
        EXPECT_EQ(Fingerprint(moved), expected) << name << ": move construction";
        EXPECT_EQ(Fingerprint(from), cleared) << name << ": a moved-from value is cleared";
        for (const auto& [onto, target] : targets) {
            CScriptValue assigned = target();
            assigned = source;
            EXPECT_EQ(Fingerprint(assigned), expected) << name << ": copy assignment " << onto;
            CScriptValue moveAssigned = target();
            CScriptValue give = make();
            moveAssigned = std::move(give);
            EXPECT_EQ(Fingerprint(moveAssigned), expected) << name << ": move assignment " << onto;
            EXPECT_EQ(Fingerprint(give), cleared) << name << ": moved-from " << onto;
        }
        // Fingerprint counts the members, which may change the value: each case starts anew.
        CScriptValue self = make(), selfMoved = make();
        // Through the alias the assignment really has the same object on both sides. An operator
        // that dropped its old content before reading the source would lose the value here.
        CScriptValue &alias = self, &movedAlias = selfMoved;
        self = alias;
        EXPECT_EQ(Fingerprint(self), expected) << name << ": copy onto itself";
        selfMoved = std::move(movedAlias);
        EXPECT_EQ(Fingerprint(selfMoved), expected) << name << ": move onto itself";
    }
}

TEST_F(ScriptValueTest, SumsMadeInPlaceEqualTheOperatorForms) {
    // The interpreter adds into its copy of the left operand and moves the result out.
    const std::function<CScriptValue()> values[] = {
        [] { return Num(0); },          [] { return Num(-1.25); },     [] { return WithText(2, "ab"); },
        [] { return WithText(0, ""); }, [] { return Clan(7); },        [] { return Clans({7, 9}); },
        [] { return Num(2146631687.0); }, [] { return WithText(1, std::string(40, 't').c_str()); },
    };
    // All 64 operand pairs are tried with + and with -, so numbers, texts, a lone clan and a set
    // meet each other in both orders.
    for (size_t a = 0; a < std::size(values); ++a) {
        for (size_t b = 0; b < std::size(values); ++b) {
            for (bool add : {true, false}) {
                const CScriptValue left = values[a](), right = values[b]();
                CScriptValue plain = add ? left + right : left - right;
                // result plays two parts: it is the right operand while the operator runs, and
                // then the target into which mine is moved.
                CScriptValue mine(left), result = values[b]();
                result = std::move(add ? (mine += result) : (mine -= result));
                EXPECT_EQ(Fingerprint(result), Fingerprint(plain)) << a << (add ? " + " : " - ") << b;
            }
        }
    }
}

// 46341 is among the values because its square, 2147488281, lies just past INT32_MAX, 2147483647:
// the product must be formed in more than 32 bits and then saturate as the double form does.
TEST_F(ScriptValueTest, WholeNumberArithmeticAndComparisonsEqualTheDoubleForm) {
    // Sums, differences and products of whole numbers are made in 64 bits when they fit, and
    // they compare as integers.
    const CScriptValue values[] = {
        Num(0),          Num(1),         Num(-1),          Num(3),           Num(-7),           Num(46341),
        Num(-46341),     Num(65535),     Num(2147483647),  Num(-2147483647), CScriptValue(INT32_MIN, 0),
        Num(2146500000), Num(2146500001), Num(0.5),       Num(-0.25),       Num(2146631686) /* a reference */,
        Num(1073741824), After(Num(4), [](auto& v) { v |= int32_t(0x80000000); }) /* flagged negative */,
    };
    // Starts from a copy of a, so that whatever AssignDouble leaves alone is the same on both
    // sides of the comparison.
    auto plain = [](const CScriptValue& a, double x) {
        CScriptValue v(a);
        v.AssignDouble(x);
        return v;
    };
    for (const CScriptValue& a : values) {
        for (const CScriptValue& b : values) {
            const std::string what = std::to_string(a.ToDouble()) + " and " + std::to_string(b.ToDouble());
            CScriptValue sum(a), difference(a), product(a);
            sum += b;
            difference -= b;
            product *= b;
            CScriptValue plainSum = plain(a, a.ToDouble() + b.ToDouble());
            CScriptValue plainDifference = plain(a, a.ToDouble() - b.ToDouble());
            CScriptValue plainProduct = plain(a, a.ToDouble() * b.ToDouble());
            // Checked ahead of the skip below: multiplication has no member rule, so a reference's
            // product must equal the double form as well.
            EXPECT_EQ(Fingerprint(product), Fingerprint(plainProduct)) << what << ": *";
            // Values with a fraction are left out, since ordering rounds them first and need not
            // agree with a plain double comparison.
            if (a.Fraction() == 0 && b.Fraction() == 0) {
                EXPECT_EQ(a < b, a.ToDouble() < b.ToDouble()) << what << ": <";
                EXPECT_EQ(a <= b, a.ToDouble() <= b.ToDouble()) << what << ": <=";
            }
            if (!a.IsNumber() || !b.IsNumber()) continue;  // references add and remove members
            EXPECT_EQ(Fingerprint(sum), Fingerprint(plainSum)) << what << ": +";
            EXPECT_EQ(Fingerprint(difference), Fingerprint(plainDifference)) << what << ": -";
        }
        // The edges of int16_t matter for -=: the negative of -32768 does not fit in 16 bits, so
        // the operator must widen n before it can negate it.
        for (int16_t n : {int16_t(0), int16_t(1), int16_t(-1), int16_t(32767), int16_t(-32768)}) {
            CScriptValue up(a), down(a);
            up += n;
            down -= n;
            CScriptValue plainUp = plain(a, a.ToDouble() + n), plainDown = plain(a, a.ToDouble() - n);
            if (!a.IsNumber()) continue;  // a reference gains a member instead
            EXPECT_EQ(Fingerprint(up), Fingerprint(plainUp)) << a.ToDouble() << " += " << n;
            EXPECT_EQ(Fingerprint(down), Fingerprint(plainDown)) << a.ToDouble() << " -= " << n;
        }
    }
}

// The cases sit where truncation or saturation changes the result: both zeros, the smallest
// doubles, the neighbours of 1 and of 2^31, infinities and NaN. -0.0 is not below 0, so it must
// come out without the sign flag.
TEST(ScriptNumber, FromDoubleGivesTheDoubleFormsFields) {
    const double big = 2147483648.0, tiny = std::numeric_limits<double>::denorm_min();
    const double cases[] = {0.0, -0.0, tiny, -tiny, 1e-9, -1e-9, 1.0 / 65536, -1.0 / 65536, 0.99999, -0.99999,
                            std::nextafter(1.0, 0.0), std::nextafter(-1.0, 0.0), 0.5, -0.5, 1.25, -1.25, 7.999999999,
                            -7.999999999, 46341.7, -46341.7, 2146631687.0, big - 1, -(big - 1), big - 0.5,
                            -(big - 0.5), std::nextafter(big, 0.0), -std::nextafter(big, 0.0), big, -big, big + 0.5,
                            -big - 0.5, -big - 0.99, -big - 1, big + 1, 1e15, -1e15, 1e300, -1e300,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    for (double x : cases)
        EXPECT_EQ(Fields(CScriptNumber::FromDouble(x)), Fields(PlainFromDouble(x))) << x;
    // Every fraction step of a few whole parts either side of 0, and just off each step.
    for (int whole : {0, 1, -1, 2, -2, 1000, -1000}) {
        for (int step = 0; step < 65536; ++step) {
            // Steps count away from 0: whole -1 with step 16384 is -1.25. The neighbouring double
            // nearer to 0 has to truncate to 16383, so a conversion that rounded would fail here.
            const double at = whole + (whole < 0 ? -step : step) / 65536.0;
            for (double x : {at, std::nextafter(at, 1e300), std::nextafter(at, -1e300)})
                EXPECT_EQ(Fields(CScriptNumber::FromDouble(x)), Fields(PlainFromDouble(x))) << x;
        }
    }
}

TEST(ScriptNumber, SumsDifferencesAndQuotientsEqualTheDoubleForm) {
    // Whole numbers, fractions, the sign flag alone and on a positive whole part, and the
    // edges of the whole part's range.
    const CScriptNumber values[] = {
        {0, 0, false},          {0, 0, true},           {1, 0, false},          {-1, 0, true},
        {2, 0, false},          {-2, 0, true},          {3, 0, false},          {7, 32768, false},
        {-7, 32768, true},      {0, 1, false},          {0, 1, true},           {0, 65535, true},
        {5, 1234, true},        {-5, 1234, false},      {65535, 65535, false},  {46341, 0, false},
        {1073741824, 0, false}, {INT32_MAX, 0, false},  {INT32_MAX, 65535, false}, {-INT32_MAX, 0, true},
        {INT32_MIN, 0, true},   {INT32_MIN, 65535, true}, {INT32_MIN, 0, false},  {2146500000, 12345, false},
        {-2146500000, 54321, true}, {2097151, 65535, false}, {2097152, 0, false},   {-2097152, 1, true},
    };
    // Each value also meets itself and both operand orders occur, so division by 0 is among the
    // cases.
    for (const CScriptNumber& a : values)
        for (const CScriptNumber& b : values)
            for (Op op : {Op::Sum, Op::Difference, Op::Quotient}) ExpectDoubleForm(op, a, b);
    // Quotients by fractions whose double rounds up to the next step, from dividends just
    // past the bound of the exact shortcut (in steps, dividend and divisor).
    const std::pair<int64_t, int64_t> roundingUp[] = {{137488040654, 65537},       {285830613530, 65536007},
                                                      {151481492549, 16777217},    {286017995928, 16777217},
                                                      {428065080492, 1073741827}, {500721616247, 1073741827}};
    // In the first pair the exact quotient, 137488040654 * 65536 / 65537, is about
    // 137485942784.99998 steps. Truncated as an integer that is whole 2097869 with fraction 0, but
    // the nearest double lies on the next step and gives fraction 1, which is the expected result.
    for (const auto& [n, d] : roundingUp) {
        ExpectDoubleForm(Op::Quotient, FromSteps(n), FromSteps(d));
        ExpectDoubleForm(Op::Quotient, FromSteps(-n), FromSteps(d));
    }
}

TEST(ScriptNumber, QuotientsOfEveryStepBySmallDivisorsEqualTheDoubleForm) {
    // Every dividend from -4 to 4, step by step, by the whole and fractional divisors nearest
    // 0 (0 itself among them); then dividends of every size up to the range (a fixed
    // sequence) by divisors of every size, fractional and whole.
    std::vector<CScriptNumber> divisors;
    for (int d = -16; d <= 16; ++d) divisors.push_back(CScriptNumber::FromInt(d));
    // In steps, 32768 is 0.5, 65537 is just above 1, 98304 is 1.5 and 1 << 20 is 16.
    for (int64_t d : {1, -1, 2, 3, -3, 32767, 32768, 65535, 65537, -65537, 98304, 1 << 20, -(1 << 20) - 7})
        divisors.push_back(FromSteps(d));
    // 524289 dividends by 46 divisors make 24117294 quotients, so the work done per call has to
    // stay small.
    for (int64_t n = -4 * 65536; n <= 4 * 65536; ++n)
        for (const CScriptNumber& d : divisors) ExpectDoubleForm(Op::Quotient, FromSteps(n), d);
    // The fixed start value gives the same sequence on each run, so a failure can be repeated. The
    // multiplication wraps, which is defined for unsigned types.
    uint64_t state = 0x9E3779B97F4A7C15;
    auto next = [&state] { return state = state * 6364136223846793005 + 1442695040888963407; };
    for (int k = 0; k < 200000; ++k) {
        // Magnitudes of every size up to the range: 2^(1..47) steps, either sign.
        const int dividendBits = 1 + static_cast<int>(next() >> 58) % 47;
        // The top 6 bits give 0 to 63, the remainder by 47 brings that to 0 to 46, and adding 1
        // gives 1 to 47.
        const int divisorBits = 1 + static_cast<int>(next() >> 58) % 47;
        // The shift lies between 17 and 63, never the undefined 64. At most 47 bits remain, which
        // keeps n within the range FromSteps can represent.
        const auto n = static_cast<int64_t>(next() >> (64 - dividendBits));
        const auto d = static_cast<int64_t>(next() >> (64 - divisorBits));
        const CScriptNumber a = FromSteps(next() & 1 ? -n : n), b = FromSteps(next() & 1 ? -d : d);
        ExpectDoubleForm(Op::Quotient, a, b);
        // A divisor of fewer than 65536 steps has whole part 0, so this line also divides by 0.
        ExpectDoubleForm(Op::Quotient, a, CScriptNumber::FromInt(b.Whole()));
        ExpectDoubleForm(Op::Sum, a, b);
        ExpectDoubleForm(Op::Difference, a, b);
    }
}

}  // namespace
}  // namespace scene_test
