/*
 * Implements the value that scripts compute with: a number, a reference to one game object, or a
 * set of objects of one kind. The whole part of number_ tells these apart, with the kind in its
 * upper half, the index in its lower half and bit 0x00080000 marking a set. Set members are bits 1
 * to 127 of members_; count_ and the cursor only cache facts about those bits, and a count_ of -1
 * means not yet counted. Code that changes bits must adjust or drop both caches. Names come from
 * the installed ScriptWorld and are kept in text_.
 */
#include "game/scene/value/script_value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/scene/save/save_file.h"
#include "game/scene/value/script_world.h"

namespace wymr {

uint16_t ScriptSubjectSex = 0;

namespace {

// Answers lookups until a world is installed. g_world is never null, and the world it points to is
// not owned.
const CScriptWorld g_emptyWorld;
const CScriptWorld* g_world = &g_emptyWorld;

// Bits set per byte value: counting and the n-th member search go a byte at a time.
constexpr std::array<uint8_t, 256> kBitsInByte = [] {
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int v = b; v; v >>= 1) table[b] += v & 1;
    return table;
}();

// Texts of numbers and lists live in a ring of 12 shared slots.
constexpr int kTextSlots = 12;
char g_textRing[kTextSlots][16];
int g_nextSlot = 0;

// The result stays valid through the next 11 calls; the 12th overwrites its slot. Texts beyond 15
// characters are cut.
const char* RingText(const char* text) {
    char* slot = g_textRing[g_nextSlot];
    g_nextSlot = (g_nextSlot + 1) % kTextSlots;
    std::snprintf(slot, sizeof(g_textRing[0]), "%s", text);
    return slot;
}

}  // namespace

const CScriptWorld& ScriptWorld() { return *g_world; }
void SetScriptWorld(const CScriptWorld* world) { g_world = world ? world : &g_emptyWorld; }

CScriptValue::CScriptValue(double x) { AssignDouble(x); }

// The sign flag comes from whole alone, so -0.5 cannot be built this way: a whole part of 0 counts
// as not negative.
CScriptValue::CScriptValue(int32_t whole, uint16_t fraction)
    : number_{whole, fraction, whole < 0} {
    ResetMembers();
}

CScriptNumber CScriptNumber::FromDoubleOutOfRange(double x) {
    // Only NaN differs from itself; it becomes 0.
    if (!(x == x)) return {0, 0, false};
    const int32_t whole = x >= 2147483647.0 ? INT32_MAX : INT32_MIN;
    // Within one of the limit the fraction survives: 2147483647.5 keeps 32768 of 65536. Farther
    // out it is 0, since rest * 65536 would not fit in 16 bits.
    const double rest = std::fabs(x - whole);
    return {whole, rest < 1.0 ? static_cast<uint16_t>(rest * 65536.0) : uint16_t(0), x < 0};
}

CScriptNumber CScriptNumber::DoubleSum(CScriptNumber a, CScriptNumber b) {
    return FromDouble(a.ToDouble() + b.ToDouble());
}

CScriptNumber CScriptNumber::DoubleDifference(CScriptNumber a, CScriptNumber b) {
    return FromDouble(a.ToDouble() - b.ToDouble());
}

CScriptNumber CScriptNumber::DoubleProduct(CScriptNumber a, CScriptNumber b) {
    return FromDouble(a.ToDouble() * b.ToDouble());
}

// Quotient's shortcut gives floor(N / D) steps for the magnitude: N the dividend's steps and
// D the divisor's whole part, or N the dividend's steps times 65536 and D the divisor's steps.
// The double form truncates the rounded double of N / D (its scaling by 65536 is exact). The
// two agree for N, D < 2^53: with t = N / D not whole and k = floor(t), the rounding can only
// reach k + 1 (k and k + 1 are doubles) from within half the spacing of the doubles below it,
// 2^(e - 53) where 2^e <= t < 2^(e + 1); but k + 1 - t >= 1 / D, and D * 2^e <= N < 2^53 makes
// that more (for t < 1 the half spacing below 1 is 2^-54, under 1 / D).
CScriptNumber CScriptNumber::DoubleQuotient(CScriptNumber a, CScriptNumber b) {
    return FromDouble(a.ToDouble() / b.ToDouble());
}

double CScriptNumber::Thousandths(double x) { return std::floor(x * 1000.0 + 0.5) / 1000.0; }

CScriptValue& CScriptValue::Assign(const CScriptValue& other) {
    if (this == &other) return *this;
    CopyFields(other);
    if (other.text_.empty()) text_.clear();
    else text_ = other.text_;
    return *this;
}

void CScriptValue::AssignBool(bool b) {
    Clear();
    if (b) AssignInt(1);
}

// A number or reference keeps its numeric part beside the new text; a set is emptied first.
void CScriptValue::SetText(const std::string& text) {
    if (IsSet()) Clear();
    text_ = text;
}

// Unlike SetText, this keeps number_ even for a set and empties only the members, the cursor and
// the count.
void CScriptValue::AssignText(const std::string& text) {
    text_ = text;
    std::memset(members_, 0, sizeof(members_));
    cursorOrdinal_ = 0;
    cursorMember_ = 0;
    if (IsSet()) count_ = 0;
}

int CScriptValue::IndexOfKind(int tag) const {
    if (IsNumber() || KindTag() != tag) return 0;
    return IsSet() ? FirstMemberIndex() : number_.Whole() & 0xFFFF;
}

int CScriptValue::ClanIndex() const {
    int index = IndexOfKind(kScriptClanTag);
    return index >= 1 && index <= ScriptWorld().ClanCount() ? index : 0;
}

// Index 37, for example, is bit 5 of members_[1]. Index 0 is no member, which frees 0 to mean an
// empty set.
int CScriptValue::FirstMemberIndex() const {
    for (int i = 1; i < 128; ++i)
        if (members_[i / 32] >> (i % 32) & 1) return i;
    return 0;
}

bool CScriptValue::Contains(int32_t word) const {
    if (!IsSet()) return word == number_.Whole() && number_.Fraction() == 0;
    int index = word & 0xFFFF;
    // The word must be of the set's kind. The mask 0x7FF70000 strips the set bit and the index,
    // leaving the tag that a member's own word carries.
    if ((word & 0xFFFF0000) != (number_.Whole() & 0x7FF70000) || index < 1 || index > 127) return false;
    return members_[index / 32] >> (index % 32) & 1;
}

int CScriptValue::Recount() const {
    int n = 0;
    for (uint32_t word : members_)
        for (int shift = 0; shift < 32; shift += 8) n += kBitsInByte[word >> shift & 0xFF];
    return n;
}

// Returns the n-th member, counting from 1 in ascending index order, as a full reference word, or
// 0 when there is none. A hit also moves the cursor, from which CurrentMember then reads; a failed
// lookup leaves the cursor alone.
int32_t CScriptValue::Member(int n) {
    if (IsNumber()) {
        count_ = 0;
        return 0;
    }
    if (!IsSet()) {
        if (n != 1) return 0;
        cursorOrdinal_ = 1;
        cursorMember_ = number_.Whole();
        return number_.Whole();
    }
    // Asking again for the same member skips the search, so changes to the bits must keep the
    // cursor true.
    if (n >= 1 && n == cursorOrdinal_) return cursorMember_;
    if (count_ < 0) count_ = static_cast<int16_t>(Recount());
    if (n < 1 || count_ < n) return 0;
    int total = 0;
    for (int byte = 0; byte < 16; ++byte) {
        unsigned bits = members_[byte / 4] >> (8 * (byte % 4)) & 0xFF;
        // Skips whole bytes that end before the n-th member. For members 3, 10 and 12 and n = 3,
        // byte 0 brings the total to 1; byte 1 holds two more, so its bits are walked and bit 4
        // gives 8 + 4 = 12.
        if (total + kBitsInByte[bits] < n) {
            total += kBitsInByte[bits];
            continue;
        }
        for (int bit = 0; bit < 8; ++bit) {
            if ((bits >> bit & 1) && ++total == n) {
                cursorOrdinal_ = static_cast<uint16_t>(n);
                cursorMember_ = (byte * 8 + bit) | (number_.Whole() & 0x7FF70000);
                return cursorMember_;
            }
        }
    }
    return 0;
}

void CScriptValue::ResetCursor() {
    cursorOrdinal_ = 0;
    cursorMember_ = 0;
}

void CScriptValue::CurrentMember(CScriptValue& out) {
    if (cursorOrdinal_ == 0 || IsNumber() || (!IsSet() && cursorOrdinal_ != 1)) {
        out.Clear();
        return;
    }
    if (!IsSet()) {
        out = *this;
        return;
    }
    out = CScriptValue(static_cast<double>(cursorMember_));
    // Called for its effect: it looks up the name and stores it in out, and for a known person
    // also sets ScriptSubjectSex.
    out.Text();
}

// Counts and also normalizes: a set with one member left turns into a plain reference, and an
// empty one is cleared. Operations that take members out of a set rely on this to restore that
// form.
int CScriptValue::CountMembers() {
    if (IsNumber()) return 0;
    if (!IsSet()) return 1;
    // A cached 0 or 1 is not returned directly, because those are the cases that must change form.
    if (count_ > 1) return count_;
    count_ = static_cast<int16_t>(Recount());
    if (count_ == 1) {
        int32_t only = FirstMemberIndex() | (number_.Whole() & 0x7FF70000);
        *this = CScriptValue(static_cast<double>(only));
        return 1;
    }
    if (count_ == 0) Clear();
    return count_;
}

void CScriptValue::MakeSet() {
    if (!IsReference()) return;
    int index = number_.Whole() & 0xFFFF;
    int32_t former = number_.Whole();
    std::memset(members_, 0, sizeof(members_));
    number_ = {(former | 0x00080000) & static_cast<int32_t>(0xFFFF0000), number_.Fraction(), number_.Negative()};
    if (index >= 1 && index < 128) {
        members_[index / 32] |= 1u << (index % 32);
        count_ = 1;
        cursorOrdinal_ = 1;
        cursorMember_ = former;
    } else {
        // Such an index cannot be a member: the set is empty and reads as 0 once counted.
        count_ = -1;
        cursorOrdinal_ = 0;
        cursorMember_ = 0;
    }
}

void CScriptValue::AddMember(int32_t word) {
    int index = word & 0xFFFF;
    if (IsNumber()) {
        if (index == 0 || index > 128) {
            Clear();
        } else {
            AssignInt(word);
            text_.clear();
        }
        return;
    }
    // Indexes without a member bit are ignored.
    if (index == 0 || index >= 128) return;
    MakeSet();
    uint32_t& bits = members_[index / 32];
    uint32_t mask = 1u << (index % 32);
    if (bits & mask) return;
    bits |= mask;
    if (count_ >= 0) ++count_;
    // A new member below the cursor pushes it up by one: with the cursor on member 10 as the 2nd,
    // adding 4 makes 10 the 3rd.
    if (cursorOrdinal_ && index < (cursorMember_ & 0xFFFF)) ++cursorOrdinal_;
}

void CScriptValue::RemoveMember(int index) {
    if (index < 0 || index >= 128) return;
    if (!IsSet()) {
        if ((number_.Whole() & 0xFFFF) == index) Clear();
        return;
    }
    uint32_t& bits = members_[index / 32];
    uint32_t mask = 1u << (index % 32);
    if (!(bits & mask)) return;
    bits &= ~mask;
    if (count_ > 0) --count_;
    if (cursorOrdinal_) {
        // Removing the cached member itself voids the cursor; removing a lower one moves it down
        // one place.
        int cached = cursorMember_ & 0xFFFF;
        if (index == cached) ResetCursor();
        else if (index < cached) --cursorOrdinal_;
    }
    // Taking 3 out of a set of 3 and 7 ends here with a plain reference to 7.
    CountMembers();
}

void CScriptValue::UniteWith(const CScriptValue& other) {
    if (other.IsReference()) {
        AddMember(other.number_.Whole());
        return;
    }
    MakeSet();
    for (int i = 0; i < 4; ++i) members_[i] |= other.members_[i];
    // Members present in both sets would make a simple addition of the counts wrong, so the count
    // is left open.
    count_ = -1;
    ResetCursor();
}

void CScriptValue::RemoveMembersOf(const CScriptValue& other) {
    if (other.IsReference()) {
        RemoveMember(other.number_.Whole() & 0xFFFF);
        return;
    }
    for (int i = 0; i < 4; ++i) members_[i] &= ~other.members_[i];
    count_ = -1;
    ResetCursor();
    CountMembers();
}

// Collects the ids of one kind, ascending, then sorts them by name. A plain number or a value of
// another kind gives an empty list.
std::vector<int16_t> CScriptValue::IdsByName(int tag) const {
    std::vector<int16_t> ids;
    if (IsNumber() || KindTag() != tag) return ids;
    if (IsSet()) {
        for (int i = 1; i < 128; ++i)
            if (members_[i / 32] >> (i % 32) & 1) ids.push_back(static_cast<int16_t>(i));
    } else {
        ids.push_back(static_cast<int16_t>(number_.Whole() & 0xFFFF));
    }
    const CScriptWorld& world = ScriptWorld();
    auto name = [&](int id) -> std::string {
        uint16_t sex = 0;
        const char* text = nullptr;
        if (tag == kScriptClanTag)
            text = world.ClanCount() > 0 ? world.ClanName(id >= 1 && id <= world.ClanCount() ? id : 1) : "";
        else if (tag == kScriptPersonTag)
            text = world.PersonName(id, &sex);
        else if (id >= 1 && id <= world.TribeCount())
            text = world.TribeName(id);
        return text ? text : "";
    };
    // Comparison is by byte, so capitals precede small letters. Equal names keep ascending id
    // order because the sort is stable.
    std::stable_sort(ids.begin(), ids.end(), [&](int16_t a, int16_t b) { return name(a) < name(b); });
    return ids;
}

CScriptValue CScriptValue::operator+(const CScriptValue& other) const {
    CScriptValue sum(*this);
    sum += other;
    return sum;
}

CScriptValue& CScriptValue::operator+=(const CScriptValue& other) {
    if (IsNumber() && other.IsNumber()) {
        // If either side has text the texts are joined and the numbers still added: 2 plus "ab"
        // reads "2ab". The join is built before AssignDouble changes this value.
        if (HasText() || other.HasText()) {
            std::string joined = Text();
            joined += CScriptValue(other).Text();
            AssignDouble(ToDouble() + other.ToDouble());
            text_ = joined;
        } else {
            AssignNumber(CScriptNumber::Sum(Number(), other.Number()));
            text_.clear();
        }
        return *this;
    }
    // A side whose whole part is 0 counts as nothing, so a set can be built up starting from 0.
    if (number_.Whole() == 0) return *this = other;
    if (other.number_.Whole() == 0) return *this;
    if (IsSet()) {
        UniteWith(other);
    } else if (other.IsReference() && number_.Whole() == other.number_.Whole()) {
        // the same reference: nothing to add
    } else if (other.IsSet()) {
        CScriptValue united(other);
        united.AddMember(number_.Whole());
        *this = united;
    } else {
        MakeSet();
        AddMember(other.number_.Whole());
    }
    return *this;
}

CScriptValue& CScriptValue::operator+=(int16_t n) {
    if (IsNumber()) {
        AssignNumber(CScriptNumber::Sum(Number(), CScriptNumber::FromInt(n)));
        text_.clear();
    } else {
        // For a reference or set, n is a member index, not an amount.
        AddMember(n);
    }
    return *this;
}

CScriptValue CScriptValue::operator-(const CScriptValue& other) const {
    CScriptValue difference(*this);
    difference -= other;
    return difference;
}

CScriptValue& CScriptValue::operator-=(const CScriptValue& other) {
    if (IsNumber() && other.IsNumber()) {
        AssignNumber(CScriptNumber::Difference(Number(), other.Number()));
        text_.clear();
        return *this;
    }
    if (number_.Whole() == 0 || other.number_.Whole() == 0) return *this;
    if (IsSet()) {
        if (other.IsSet()) RemoveMembersOf(other);
        else RemoveMember(other.number_.Whole() & 0xFFFF);
    } else if (IsReference() && other.IsSet()) {
        CScriptValue rest(other);
        rest.RemoveMember(number_.Whole() & 0xFFFF);
        *this = rest;
    } else if (IsReference() && other.IsReference() && (number_.Whole() & 0xFFFF) == (other.number_.Whole() & 0xFFFF)) {
        Clear();
    }
    return *this;
}

CScriptValue& CScriptValue::operator-=(int16_t n) {
    if (IsNumber()) {
        AssignNumber(CScriptNumber::Difference(Number(), CScriptNumber::FromInt(n)));
        text_.clear();
    } else {
        RemoveMember(n);
    }
    return *this;
}

CScriptValue CScriptValue::operator-() const {
    CScriptValue negated(*this);
    if (!IsNumber()) return negated;
    // The flag carries the sign when the whole part is 0: 0.5 becomes whole 0, fraction 32768,
    // negative. Zero itself does not turn negative.
    bool wasPositive = number_.Whole() > 0 || (number_.Whole() == 0 && number_.Fraction() != 0 && !number_.Negative());
    // Negated as unsigned because negating INT32_MIN as a signed number would overflow.
    const auto whole = static_cast<int32_t>(0u - static_cast<uint32_t>(number_.Whole()));
    negated.number_ = {whole, number_.Fraction(), wasPositive};
    negated.count_ = negated.number_.Whole() >= kScriptRefFirst ? 1 : 0;
    return negated;
}

CScriptValue& CScriptValue::operator*=(const CScriptValue& other) {
    AssignNumber(CScriptNumber::Product(Number(), other.Number()));
    text_.clear();
    return *this;
}

void CScriptValue::DivideInto(const CScriptValue& divisor, CScriptValue& result) {
    // Division by zero yields 2000000000 with the dividend's sign, positive for 0 / 0, and the
    // dividend is not overwritten with a quotient. Otherwise this value becomes the quotient as
    // well as result.
    if (divisor.number_.Whole() == 0 && divisor.number_.Fraction() == 0) {
        result = CScriptValue(ToDouble() < 0 ? -2000000000.0 : 2000000000.0);
        return;
    }
    AssignNumber(CScriptNumber::Quotient(Number(), divisor.Number()));
    text_.clear();
    result = *this;
}

CScriptValue& CScriptValue::operator&=(const CScriptValue& other) {
    if (IsNumber() && other.IsNumber()) {
        number_ = {number_.Whole() & other.number_.Whole(),
                   static_cast<uint16_t>(number_.Fraction() & other.number_.Fraction()), number_.Negative()};
        return *this;
    }
    // A lone reference becomes a one-member set so the cases below can treat both alike; if this
    // is still no set, it was a number and nothing is shared.
    MakeSet();
    if (!IsSet()) {
        Clear();
    } else if (other.IsSet()) {
        for (int i = 0; i < 4; ++i) members_[i] &= other.members_[i];
        count_ = -1;
        ResetCursor();
        CountMembers();
    } else {
        int index = other.number_.Whole() & 0xFFFF;
        bool member = index >= 1 && index < 128 && (members_[index / 32] >> (index % 32) & 1);
        int32_t word = index | (number_.Whole() & 0x7FF70000);
        Clear();
        if (member) AssignInt(word);
    }
    return *this;
}

CScriptValue& CScriptValue::operator|=(int32_t n) {
    if (!IsNumber()) return *this += static_cast<int16_t>(n);
    const int32_t whole = number_.Whole() | n;
    number_ = {whole, number_.Fraction(), whole < 0 || number_.Negative()};
    count_ = number_.Whole() >= kScriptRefFirst ? 1 : 0;
    return *this;
}

bool CScriptValue::operator==(const CScriptValue& other) const {
    // When both carry text and neither is a set, the texts alone decide and the numbers are not
    // looked at.
    if (!IsSet() && !other.IsSet() && HasText() && other.HasText()) return text_ == other.text_;
    if (IsPureText() || other.IsPureText()) return false;
    return number_ == other.number_;
}

bool CScriptValue::operator<(const CScriptValue& other) const { return CScriptNumber::Less(Number(), other.Number()); }

bool CScriptValue::operator<=(const CScriptValue& other) const {
    return CScriptNumber::LessOrEqual(Number(), other.Number());
}

bool CScriptValue::LessThanInt(int32_t n) const {
    // A fractional value is rounded to thousandths first, so 2.9996 counts as 3 and is not less
    // than 3.
    double own = number_.Fraction() ? CScriptNumber::Thousandths(ToDouble()) : ToDouble();
    return own < n;
}

// Returns a pointer into text_, which lasts only until this value's text changes, or into the
// shared ring. A looked-up name is kept in text_, so a later call returns it without asking the
// world again.
const char* CScriptValue::Text() {
    if (IsSet()) {
        CountMembers();
        if (IsSet()) return RingText("(a list)");
    }
    if (HasText()) return text_.c_str();
    if (IsReference()) {
        const CScriptWorld& world = ScriptWorld();
        int index = number_.Whole() & 0xFFFF;
        switch (KindTag()) {
        case kScriptPersonTag: {
            uint16_t sex = 0;
            const char* name = world.PersonName(index, &sex);
            if (name) {
                ScriptSubjectSex = sex;
                number_ = {number_.Whole(), sex, number_.Negative()};
                text_ = name;
            } else {
                text_ = "(invalid person)";
            }
            break;
        }
        case kScriptClanTag:
            text_ = index >= 1 && index <= world.ClanCount() ? world.ClanName(index) : "(invalid clan)";
            break;
        case kScriptTribeTag:
            text_ = index >= 1 && index <= world.TribeCount() ? world.TribeName(index) : "(invalid tribe)";
            break;
        case kScriptTreasureTag:
            text_ = world.TreasureName(index);
            break;
        default:
            break;
        }
        // A kind with no name falls through and prints its whole word as a number.
        if (HasText()) return text_.c_str();
    }
    char number[16];
    // The fraction is not shown: 2.75 prints as 2.
    std::snprintf(number, sizeof(number), "%d", number_.Whole());
    return RingText(number);
}

// Load must read the same fields in the same order. The count and cursor are not written, since
// members_ determines the count and the cursor can start over.
void CScriptValue::Save() const {
    SaveFileWriteInt(number_.Whole());
    SaveFileWriteShort(static_cast<int16_t>(number_.Fraction()));
    SaveFileWriteBool(number_.Negative());
    SaveFileWriteString(text_);
    for (uint32_t word : members_) SaveFileWriteInt(static_cast<int32_t>(word));
}

void CScriptValue::Load() {
    const int32_t whole = SaveFileReadInt();
    const auto fraction = static_cast<uint16_t>(SaveFileReadShort());
    number_ = {whole, fraction, SaveFileReadBool()};
    text_ = SaveFileReadString();
    // Read even when the value is no set, so that the file position ends after them.
    for (uint32_t& word : members_) word = static_cast<uint32_t>(SaveFileReadInt());
    count_ = -1;
    ResetCursor();
    if (IsSet()) {
        // A member bit 0 cannot come from a set operation; dropped so that counts agree.
        members_[0] &= ~1u;
        CountMembers();
    } else {
        ResetMembers();
    }
}

}  // namespace wymr
