// The one value type of the scene scripts: a signed fixed-point number (32-bit whole part,
// 16-bit fraction magnitude and a sign flag), an optional text, and either nothing more, a
// typed reference to a person, clan, tribe or treasure kind, or a set of up to 127 such
// references of one kind. The kind is decided by the whole part alone:
//   whole <  0x7FF10000                      a number
//   whole >= 0x7FF10000                      a reference: kind tag in the high half, index low
//   and (whole & 0x7FF80000) == 0x7FF80000   a set: kind tag | 8 in the high half, members in
//                                            the 128 member bits (index 0 never a member)
// Normal form: a one-member set reads as that reference, an empty set as the number 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wymr {

enum : int32_t {
    kScriptRefFirst = 0x7FF10000,
    kScriptPersonTag = 0x7FF2,
    kScriptClanTag = 0x7FF3,
    kScriptTribeTag = 0x7FF4,
    kScriptTreasureTag = 0x7FF5,
    kScriptSetBit = 0x0008,  // added to a kind tag for a set of that kind
};

// The sex of the current subject for the he/she words of scene texts (2 female).
extern uint16_t ScriptSubjectSex;

// The number part of a value, and the arithmetic that the value operators and the
// interpreter's shortcuts for plain numbers share. One word, so that it moves in a register:
// the whole part in the low 32 bits, the fraction above it, then the sign flag.
class CScriptNumber {
public:
    CScriptNumber() = default;
    constexpr CScriptNumber(int32_t whole, uint16_t fraction, bool negative)
        : bits_(uint32_t(whole) | uint64_t(fraction) << 32 | uint64_t(negative) << 48) {}

    int32_t Whole() const { return int32_t(uint32_t(bits_)); }
    uint16_t Fraction() const { return uint16_t(bits_ >> 32); }
    bool Negative() const { return bits_ >> 48 & 1; }
    bool IsWhole() const { return Fraction() == 0; }

    static CScriptNumber FromInt(int32_t n) { return {n, 0, n < 0}; }
    // The whole part truncated toward 0 and saturated (NaN: 0); the fraction, the steps of
    // 1/65536 that the magnitude has beyond it (none a step or more past the saturation);
    // the flag set below 0.
    [[gnu::always_inline]] static CScriptNumber FromDouble(double x) {
        // In range, x * 65536 is exact and its truncation holds both parts.
        if (x > -kWholeRange && x < kWholeRange) return FromSteps(uint64_t(std::fabs(x) * 65536.0), x < 0);
        return FromDoubleOutOfRange(x);
    }
    double ToDouble() const {
        const double f = Fraction() / 65536.0;
        return Whole() >= 0 && !Negative() ? Whole() + f : Whole() - f;
    }
    // Rounded down.
    int32_t ToInt() const { return Fraction() != 0 && (Whole() < 0 || Negative()) ? Whole() - 1 : Whole(); }
    bool IsTrue() const { return (bits_ & 0xFFFFFFFFFFFF) != 0; }
    // The value in 1/65536 steps: what ToDouble gives times 65536, exactly (under 2^48).
    [[gnu::always_inline]] int64_t Steps() const {
        const int64_t whole = int64_t(Whole()) * 65536, fraction = Fraction();
        return Whole() < 0 || Negative() ? whole - fraction : whole + fraction;
    }
    bool operator==(const CScriptNumber& other) const { return bits_ == other.bits_; }
    // Sums and differences are made exactly in 1/65536 steps, as the double form makes
    // them (both sides and the result are doubles exactly); products of whole numbers in 64
    // bits. Where the whole part would saturate, and for the other products, the double
    // form itself. Inline in the interpreter's chains of operators.
    // Whole numbers add in whole parts: their steps are the whole part times 65536 whatever
    // the sign flag, and the steps fit exactly where the whole part does.
    [[gnu::always_inline]] static CScriptNumber Sum(CScriptNumber a, CScriptNumber b) {
        if (a.IsWhole() && b.IsWhole()) {
            const int64_t n = int64_t(a.Whole()) + b.Whole();
            return Fits(n) ? FromInt(int32_t(n)) : DoubleSum(a, b);
        }
        const int64_t n = a.Steps() + b.Steps();
        return StepsFit(n) ? FromSteps(n) : DoubleSum(a, b);
    }
    [[gnu::always_inline]] static CScriptNumber Difference(CScriptNumber a, CScriptNumber b) {
        if (a.IsWhole() && b.IsWhole()) {
            const int64_t n = int64_t(a.Whole()) - b.Whole();
            return Fits(n) ? FromInt(int32_t(n)) : DoubleDifference(a, b);
        }
        const int64_t n = a.Steps() - b.Steps();
        return StepsFit(n) ? FromSteps(n) : DoubleDifference(a, b);
    }
    [[gnu::always_inline]] static CScriptNumber Product(CScriptNumber a, CScriptNumber b) {
        const int64_t n = int64_t(a.Whole()) * b.Whole();
        return a.IsWhole() && b.IsWhole() && Fits(n) ? FromInt(int32_t(n)) : DoubleProduct(a, b);
    }
    // In steps too where that is provably the double form (the proof is with DoubleQuotient):
    // by a whole divisor always, by a fraction while the dividend is below 2^21.
    [[gnu::always_inline]] static CScriptNumber Quotient(CScriptNumber a, CScriptNumber b) {
        // By a whole divisor, d is its whole part; by a fraction, its steps.
        const int64_t n = a.Steps(), d = b.IsWhole() ? int64_t(b.Whole()) : b.Steps();
        const uint64_t un = Magnitude(n), ud = Magnitude(d);
        // The double quotient's sign: below 0 even where its magnitude is under one step.
        const bool negative = n != 0 && (n < 0) != (d < 0);
        if (d != 0 && (b.IsWhole() || un < kStepsRange >> 10)) {
            // Most dividends and divisors fit 32 bits, where the division is the shorter one.
            const uint64_t dividend = b.IsWhole() ? un : un << 16;
            const uint64_t q = (dividend | ud) >> 32 == 0 ? uint32_t(dividend) / uint32_t(ud) : dividend / ud;
            if (q < kStepsRange) return FromSteps(q, negative);
        }
        return DoubleQuotient(a, b);
    }
    // Fractions compare rounded to thousandths; whole numbers as they are (a whole number's
    // double is exact).
    [[gnu::always_inline]] static bool Less(CScriptNumber a, CScriptNumber b) {
        if (a.IsWhole() && b.IsWhole()) return a.Whole() < b.Whole();
        return Thousandths(a.ToDouble()) < Thousandths(b.ToDouble());
    }
    [[gnu::always_inline]] static bool LessOrEqual(CScriptNumber a, CScriptNumber b) {
        if (a.IsWhole() && b.IsWhole()) return a.Whole() <= b.Whole();
        return Thousandths(a.ToDouble()) <= Thousandths(b.ToDouble());
    }
    static double Thousandths(double x);

private:
    // Magnitudes in steps below this have a whole part that fits without saturating.
    static constexpr uint64_t kStepsRange = uint64_t(1) << 47;
    static constexpr double kWholeRange = 2147483648.0;
    static bool Fits(int64_t n) { return n >= INT32_MIN && n <= INT32_MAX; }
    static bool StepsFit(int64_t n) { return uint64_t(n) + kStepsRange < 2 * kStepsRange; }
    // A magnitude in steps (below kStepsRange; kStepsRange itself when negative) and the
    // sign flag.
    [[gnu::always_inline]] static CScriptNumber FromSteps(uint64_t magnitude, bool negative) {
        const uint32_t whole = uint32_t(magnitude >> 16);
        return {int32_t(negative ? 0 - whole : whole), uint16_t(magnitude), negative};
    }
    [[gnu::always_inline]] static CScriptNumber FromSteps(int64_t n) { return FromSteps(Magnitude(n), n < 0); }
    static uint64_t Magnitude(int64_t n) { return n < 0 ? 0 - uint64_t(n) : uint64_t(n); }
    // The double forms, out of line.
    static CScriptNumber FromDoubleOutOfRange(double x);
    static CScriptNumber DoubleSum(CScriptNumber a, CScriptNumber b);
    static CScriptNumber DoubleDifference(CScriptNumber a, CScriptNumber b);
    static CScriptNumber DoubleProduct(CScriptNumber a, CScriptNumber b);
    static CScriptNumber DoubleQuotient(CScriptNumber a, CScriptNumber b);
    uint64_t bits_;
};

class CScriptValue {
public:
    CScriptValue() = default;
    explicit CScriptValue(double x);
    CScriptValue(int32_t whole, uint16_t fraction);
    CScriptValue(const CScriptValue& other) { *this = other; }
    // A move takes the text's buffer and leaves the source cleared.
    CScriptValue(CScriptValue&& other) noexcept { *this = std::move(other); }
    // Inline, and a number's empty text is cleared rather than copied: the interpreter
    // copies values for every operand and operator.
    CScriptValue& operator=(const CScriptValue& other) {
        if (other.IsPlainNumber() && IsNumber()) {
            // The interpreter's common case: a number's members are already all 0.
            number_ = other.number_;
            text_.clear();
            return *this;
        }
        return Assign(other);
    }
    CScriptValue& operator=(CScriptValue&& other) noexcept {
        if (this == &other) return *this;
        CopyFields(other);
        if (other.text_.empty()) text_.clear();
        else text_ = std::move(other.text_);
        other.Clear();
        return *this;
    }

    void AssignInt(int32_t n) { AssignNumber(CScriptNumber::FromInt(n)); }
    void AssignShort(int16_t n) { AssignInt(n); }
    void AssignDouble(double x) { AssignNumber(CScriptNumber::FromDouble(x)); }
    // What copying a value holding n and no text gives.
    void AssignPlain(CScriptNumber n) {
        AssignNumber(n);
        if (HasText()) text_.clear();
    }
    // The number part replaced, members cleared; the text stays.
    void AssignNumber(CScriptNumber n) {
        // A number's members, count and cursor are all 0 already: the interpreter's common case.
        const bool cleared = IsNumber() && n.Whole() < kScriptRefFirst;
        number_ = n;
        if (!cleared) ResetMembers();
    }
    void AssignBool(bool b);
    // The fraction dropped (toward zero); text and members stay.
    void ClearFraction() { number_ = {number_.Whole(), 0, number_.Whole() < 0}; }
    void SetText(const std::string& text);
    void AssignText(const std::string& text);
    void Clear() {
        number_ = {0, 0, false};
        text_.clear();
        ResetMembers();
    }

    int32_t Whole() const { return number_.Whole(); }
    uint16_t Fraction() const { return number_.Fraction(); }
    bool Negative() const { return number_.Negative(); }
    const std::string& OwnText() const { return text_; }
    bool HasText() const { return !text_.empty(); }
    bool IsNumber() const { return number_.Whole() < kScriptRefFirst; }
    // A number without a text: its number part is all of it.
    bool IsPlainNumber() const { return IsNumber() && text_.empty(); }
    CScriptNumber Number() const { return number_; }
    bool IsSet() const { return number_.Whole() >= kScriptRefFirst && (number_.Whole() & 0x7FF80000) == 0x7FF80000; }
    bool IsReference() const { return number_.Whole() >= kScriptRefFirst && !IsSet(); }
    bool IsPureText() const { return !IsSet() && HasText() && number_.Whole() == 0 && number_.Fraction() == 0; }
    // Kind tag of a reference, or of a set's members.
    int KindTag() const { return IsNumber() ? 0 : (number_.Whole() >> 16) & ~kScriptSetBit; }

    double ToDouble() const { return Number().ToDouble(); }
    int32_t ToInt() const { return Number().ToInt(); }
    int16_t ToShort() const { return static_cast<int16_t>(ToInt()); }
    bool IsTrue() const { return number_.Whole() != 0 || number_.Fraction() != 0 || HasText(); }
    bool EqualsInt(int32_t n) const { return number_.Fraction() == 0 && number_.Whole() == n; }
    bool NotEqualsInt(int32_t n) const { return !EqualsInt(n); }
    int ClanIndex() const;
    int PersonIndex() const { return IndexOfKind(kScriptPersonTag); }
    int TribeIndex() const { return IndexOfKind(kScriptTribeTag); }
    int TreasureIndex() const { return IndexOfKind(kScriptTreasureTag); }
    bool Contains(int32_t word) const;

    // Members, 1-based; 0 when there is no such member.
    int32_t Member(int n);
    void ResetCursor();
    int32_t NextMember() { return Member(cursorOrdinal_ + 1); }
    void CurrentMember(CScriptValue& out);
    int CountMembers();
    void MakeSet();
    void AddMember(int32_t word);
    void AddClan(int n) { AddMember(kScriptClanTag << 16 | (n & 0xFFFF)); }
    void AddPerson(int n) { AddMember(kScriptPersonTag << 16 | (n & 0xFFFF)); }
    void RemoveMember(int index);
    void UniteWith(const CScriptValue& other);
    void RemoveMembersOf(const CScriptValue& other);
    std::vector<int16_t> ClanIdsByName() const { return IdsByName(kScriptClanTag); }
    std::vector<int16_t> PersonIdsByName() const { return IdsByName(kScriptPersonTag); }
    std::vector<int16_t> TribeIdsByName() const { return IdsByName(kScriptTribeTag); }

    CScriptValue operator+(const CScriptValue& other) const;
    CScriptValue& operator+=(const CScriptValue& other);
    CScriptValue& operator+=(int16_t n);
    CScriptValue operator-(const CScriptValue& other) const;
    CScriptValue& operator-=(const CScriptValue& other);
    CScriptValue& operator-=(int16_t n);
    CScriptValue operator-() const;
    CScriptValue& operator*=(const CScriptValue& other);
    // this := this / divisor, copied into result; a zero divisor leaves this unchanged and
    // gives +-2000000000.
    void DivideInto(const CScriptValue& divisor, CScriptValue& result);
    CScriptValue& operator&=(const CScriptValue& other);
    CScriptValue& operator|=(int32_t n);
    bool operator==(const CScriptValue& other) const;
    bool operator!=(const CScriptValue& other) const { return !(*this == other); }
    bool operator<(const CScriptValue& other) const;
    bool operator<=(const CScriptValue& other) const;
    bool operator>(const CScriptValue& other) const { return other < *this; }
    bool operator>=(const CScriptValue& other) const { return other <= *this; }
    bool LessThanInt(int32_t n) const;

    // The display text; stays valid until this value changes or, for numbers and lists,
    // until 12 further such texts have been made.
    const char* Text();

    // Save-file form, through the current save file.
    void Save() const;
    void Load();

private:
    CScriptValue& Assign(const CScriptValue& other);
    // A number's members, count and cursor are all 0, a reference's count 1.
    void ResetMembers() {
        count_ = number_.Whole() >= kScriptRefFirst ? 1 : 0;
        cursorOrdinal_ = 0;
        cursorMember_ = 0;
        members_[0] = members_[1] = members_[2] = members_[3] = 0;
    }
    // Everything but the text; members only a set carries.
    void CopyFields(const CScriptValue& other) {
        number_ = other.number_;
        if (other.IsSet()) {
            for (int i = 0; i < 4; ++i) members_[i] = other.members_[i];
            count_ = other.count_;
            cursorOrdinal_ = other.cursorOrdinal_;
            cursorMember_ = other.cursorMember_;
        } else {
            ResetMembers();
        }
    }
    int IndexOfKind(int tag) const;
    int FirstMemberIndex() const;
    int Recount() const;
    std::vector<int16_t> IdsByName(int tag) const;

    // The number part, then what only references and sets use (side by side, so that
    // clearing it is a few wide stores), then the text.
    CScriptNumber number_{0, 0, false};
    int16_t count_ = 0;  // -1: to be recounted
    // Iteration cache: the member found last and its ordinal (0: nothing cached).
    uint16_t cursorOrdinal_ = 0;
    int32_t cursorMember_ = 0;
    uint32_t members_[4] = {};
    std::string text_;
};

}  // namespace wymr
