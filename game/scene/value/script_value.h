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
        if (this == &other) return *this;
        CopyFields(other);
        if (other.text_.empty()) text_.clear();
        else text_ = other.text_;
        return *this;
    }
    CScriptValue& operator=(CScriptValue&& other) noexcept {
        if (this == &other) return *this;
        CopyFields(other);
        if (other.text_.empty()) text_.clear();
        else text_ = std::move(other.text_);
        other.Clear();
        return *this;
    }

    void AssignInt(int32_t n) {
        whole_ = n;
        fraction_ = 0;
        negative_ = n < 0;
        ResetMembers();
    }
    void AssignShort(int16_t n) { AssignInt(n); }
    void AssignDouble(double x);
    void AssignBool(bool b);
    void SetText(const std::string& text);
    void AssignText(const std::string& text);
    void Clear() {
        whole_ = 0;
        fraction_ = 0;
        negative_ = false;
        text_.clear();
        ResetMembers();
    }

    int32_t Whole() const { return whole_; }
    uint16_t Fraction() const { return fraction_; }
    bool Negative() const { return negative_; }
    const std::string& OwnText() const { return text_; }
    bool HasText() const { return !text_.empty(); }
    bool IsNumber() const { return whole_ < kScriptRefFirst; }
    bool IsSet() const { return whole_ >= kScriptRefFirst && (whole_ & 0x7FF80000) == 0x7FF80000; }
    bool IsReference() const { return whole_ >= kScriptRefFirst && !IsSet(); }
    bool IsPureText() const { return !IsSet() && HasText() && whole_ == 0 && fraction_ == 0; }
    // Kind tag of a reference, or of a set's members.
    int KindTag() const { return IsNumber() ? 0 : (whole_ >> 16) & ~kScriptSetBit; }

    double ToDouble() const;
    int32_t ToInt() const;
    int16_t ToShort() const { return static_cast<int16_t>(ToInt()); }
    bool IsTrue() const { return whole_ != 0 || fraction_ != 0 || HasText(); }
    bool EqualsInt(int32_t n) const { return fraction_ == 0 && whole_ == n; }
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
    void ResetMembers() {
        for (uint32_t& word : members_) word = 0;
        count_ = whole_ >= kScriptRefFirst ? 1 : 0;
        cursorOrdinal_ = 0;
        cursorMember_ = 0;
    }
    // Everything but the text; members only a set carries.
    void CopyFields(const CScriptValue& other) {
        whole_ = other.whole_;
        fraction_ = other.fraction_;
        negative_ = other.negative_;
        if (other.IsSet()) {
            for (int i = 0; i < 4; ++i) members_[i] = other.members_[i];
            count_ = other.count_;
            cursorOrdinal_ = other.cursorOrdinal_;
            cursorMember_ = other.cursorMember_;
        } else {
            ResetMembers();
        }
    }
    bool AssignWhole(bool whole, int64_t n);
    bool AssignWholeSum(const CScriptValue& other, int sign);
    int IndexOfKind(int tag) const;
    int FirstMemberIndex() const;
    int Recount() const;
    std::vector<int16_t> IdsByName(int tag) const;

    int32_t whole_ = 0;
    uint16_t fraction_ = 0;
    bool negative_ = false;
    std::string text_;
    uint32_t members_[4] = {};
    int16_t count_ = 0;  // -1: to be recounted
    // Iteration cache: the member found last and its ordinal (0: nothing cached).
    uint16_t cursorOrdinal_ = 0;
    int32_t cursorMember_ = 0;
};

}  // namespace wymr
