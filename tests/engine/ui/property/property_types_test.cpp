/*
 * Pins down the value types a property can hold: their exact bytes, the type names they answer to,
 * how lists share storage, how pointers find their objects and how values blend. The stored forms
 * are a file format, so they are compared byte for byte and also read back by a property that the
 * type registry creates from the type hash alone. Pointers carry a name hash until Resolve
 * replaces it with an object, and writing turns the object into its name hash again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/property/interpolate.h"
#include "tests/engine/ui/property/property_fixture.h"

namespace zu::test {
namespace {

class PropertyTypes : public PropertyTest {};

// T is deduced from the argument, so the casts at the calls decide which property type is tested:
// Make(int8_t(-2)) stores one byte, a plain -2 would store four.
template <typename T>
CZuPropertyBase* Make(T v) {
    return new CZuProperty<T>(1, "", v);
}
CZuPropertyInt32List Ints(std::initializer_list<int32_t> values) {
    CZuPropertyInt32List l;
    for (int32_t v : values) l.Append(v);
    return l;
}
CZuPropertyStringList Strings(std::initializer_list<const char*> values) {
    CZuPropertyStringList l;
    for (const char* v : values) l.Append(CZuPropertyString(v));
    return l;
}
// A pointer in the state it has after reading: the name hash is known and the object is not.
// Resolve is what fills in the object.
template <typename C>
CZuPropertyPtr<C> Unresolved(uint32_t hash) {
    CZuPropertyPtr<C> p;
    p.hash = hash;
    return p;
}
// Takes int so that values from 0x80 up can be listed without a cast; each becomes one byte.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += char(v);
    return s;
}

TEST_F(PropertyTypes, StoredFormsByteForByteAndReadBack) {
    struct Case {
        const char* what;
        // A function instead of a finished property, so that the property is made inside the loop,
        // which also deletes it. A version of 0 means the current one.
        std::function<CZuPropertyBase*()> make;
        std::string bytes;
        uint32_t version = 0;
    };
    CZuPropertyList<CZuPropertyStringList> nested;
    nested.Append(Strings({"a"}));
    CZuUIRect rect;
    rect.Set(1, 2, 3, -1);
    // Numbers are little-endian, so 1.0f, whose bits are 0x3f800000, ends in 0x80, 0x3f. Strings
    // and lists begin with a 32-bit length or count, and a string's length includes its NUL, so
    // the empty one takes 5 bytes. In version 0x30404 an alignment has 2 bytes instead of 4, and
    // the last field of a form dimension shrinks likewise, giving 10 bytes instead of 12.
    const std::vector<Case> cases = {
        {"bool", [] { return Make(true); }, Bytes({1})},
        {"int8", [] { return Make(int8_t(-2)); }, Bytes({0xfe})},
        {"int16", [] { return Make(int16_t(-2)); }, Bytes({0xfe, 0xff})},
        {"uint16", [] { return Make(uint16_t(0x1234)); }, Bytes({0x34, 0x12})},
        {"float", [] { return Make(1.0f); }, Bytes({0, 0, 0x80, 0x3f})},
        {"zufixed", [] { return Make(ZuPropFixed{4096}); }, Bytes({0, 0x10, 0, 0})},
        {"colour", [] { return Make(CZuColour{1, 2, 3, 4}); }, Bytes({1, 2, 3, 4})},
        {"short string", [] { CZuStringS s{}; std::strcpy(s.text, "hi"); return Make(s); }, std::string("hi\0", 3)},
        {"vec2", [] { return Make(CZuVec2{1, -1}); }, Bytes({1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff})},
        {"svec2", [] { return Make(CZuSVec2{1, 2}); }, Bytes({1, 0, 2, 0})},
        {"string abc", [] { return Make(CZuPropertyString("abc")); }, std::string("\x04\0\0\0abc\0", 8)},
        {"empty string", [] { return Make(CZuPropertyString()); }, std::string("\x01\0\0\0\0", 5)},
        {"set pointer", [] { return Make(Unresolved<CZuPropertySet>(0x11223344)); }, Bytes({0x44, 0x33, 0x22, 0x11})},
        {"null pointer", [] { return Make(CZuPropertyPtr<CZuTexture>()); }, Bytes({0, 0, 0, 0})},
        {"int32 list", [] { return Make(Ints({7, 9})); }, Bytes({2, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0})},
        {"empty list", [] { return Make(CZuPropertyInt32List()); }, Bytes({0, 0, 0, 0})},
        {"string list", [] { return Make(Strings({"a"})); }, std::string("\x01\0\0\0\x02\0\0\0a\0", 10)},
        {"list of string lists", [&] { return Make(nested); }, std::string("\x01\0\0\0\x01\0\0\0\x02\0\0\0a\0", 14)},
        {"alignment", [] { return Make(kZuUIAlignRight); }, Bytes({2, 0, 0, 0})},
        {"alignment, old binary", [] { return Make(kZuUIAlignRight); }, Bytes({2, 0}), 0x30404},
        {"key type", [] { return Make(ZuUISoftKeyType(13)); }, Bytes({13, 0, 0, 0}), 0x30405},
        {"rectangle", [&] { return Make(rect); }, Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xff, 0xff, 0xff, 0xff})},
        {"form dimension", [] { return Make(CZuUILayoutFormDimension{4096, 5, 3}); },
         Bytes({0, 0x10, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0})},
        {"form dimension, old binary", [] { return Make(CZuUILayoutFormDimension{4096, 5, 3}); },
         Bytes({0, 0x10, 0, 0, 5, 0, 0, 0, 3, 0}), 0x30404},
    };
    for (const Case& c : cases) {
        CZuPropertyBase* p = c.make();
        EXPECT_EQ(Write(p, c.version), c.bytes) << c.what;
        // The registry creates the same type, which reads the bytes and writes them back.
        CZuPropertyBase* back = ZuPropertyCreateByType(p->GetTypeHash(), 1, "");
        ASSERT_NE(back, nullptr) << c.what << ": " << p->GetTypeName();
        // Read also fails when bytes are left over, so a reader that takes too few is caught here.
        // Writing again then shows that the value itself survived.
        EXPECT_TRUE(Read(back, c.bytes, c.version)) << c.what;
        EXPECT_EQ(Write(back, c.version), c.bytes) << c.what;
        delete back;
        delete p;
    }
}

TEST_F(PropertyTypes, IsTypeAcceptsOwnAndMoreGeneralNames) {
    struct Case {
        const char* type;
        const char* asked;
        bool accepted;
    };
    // Acceptance runs one way, from the particular to the general: a texture pointer passes as a
    // resource pointer, but a general binding pointer does not pass as the element binding. Lists
    // must match in their whole element type. An alignment refuses the name int32 here, although
    // GetProperty can read one into an int32_t.
    const Case cases[] = {
        {"hash", "hash", true},
        {"hash", "uint32", true},
        {"hash", "int32", false},
        {"zuangle", "int32", true},
        {"zusfixed", "int16", true},
        {"CZuTexture*", "CZuResource*", true},
        {"CZuTexture*", "CZuManaged*", true},
        {"CZuTexture*", "CZuMaterial*", false},
        {"CZuPropertySet*", "CZuManaged*", true},
        {"CZuUIElementPropertyBinding*", "CZuPropertyBinding*", true},
        {"CZuPropertyBinding*", "CZuUIElementPropertyBinding*", false},
        {"CZuPropertyList<int32>", "CZuPropertyList<int32>", true},
        {"CZuPropertyList<CZuPropertyList<CZuPropertyString>>", "CZuPropertyList<CZuPropertyString>", false},
        {"ZuUIAlignmentH", "int32", false},
        {"CZuUILayoutForm::Dimension", "CZuUILayoutForm::Dimension", true},
    };
    for (const Case& c : cases) {
        CZuPropertyBase* p = ZuPropertyCreateByType(ZuStringHash(c.type), 1, "");
        ASSERT_NE(p, nullptr) << c.type;
        // The name must be spelt exactly as in the table, because its hash is what stored files
        // use to name the type.
        EXPECT_STREQ(p->GetTypeName(), c.type);
        EXPECT_EQ(p->IsType(ZuStringHash(c.asked)), c.accepted) << c.type << " as " << c.asked;
        delete p;
    }
}

TEST_F(PropertyTypes, AccessorsRefuseOtherTypes) {
    // No define is added for these names, so the type of the property already in the set decides
    // what SetProperty and GetProperty accept.
    CZuPropertySet set;
    set.AddProperty(new CZuProperty<int32_t>(ZuStringHash("i"), "", -3));
    set.AddProperty(new CZuProperty<ZuUIAlignmentH>(ZuStringHash("align"), "", kZuUIAlignCentre));
    set.AddProperty(new CZuProperty<bool>(ZuStringHash("flag"), "", true));
    CZuPropertyPtr<CZuTexture> texture;
    texture.hash = 77;
    set.AddProperty(new CZuProperty<CZuPropertyPtr<CZuTexture>>(ZuStringHash("tex"), "", texture));

    uint32_t u = 0;
    EXPECT_TRUE(set.GetProperty("i", &u, true, false));  // one width
    EXPECT_EQ(u, uint32_t(-3));
    int32_t i = 0;
    EXPECT_TRUE(set.GetProperty("align", &i, true, false));
    EXPECT_EQ(i, 1);
    // One byte wide like a bool, yet refused: the rule that integers of equal width pass does not
    // extend to bool.
    uint8_t byte = 0;
    EXPECT_FALSE(set.GetProperty("flag", &byte, true, false));
    CZuPropertyPtr<CZuManaged> any;
    EXPECT_TRUE(set.GetProperty("tex", &any, true, false));  // a more general pointer
    EXPECT_EQ(any.hash, 77u);
    // A material pointer is neither the stored type nor a more general one, so reading and writing
    // are both refused.
    CZuPropertyPtr<CZuMaterial> material;
    EXPECT_FALSE(set.GetProperty("tex", &material, true, false));
    EXPECT_FALSE(set.SetProperty("tex", material));
    EXPECT_FALSE(set.SetProperty("i", CZuVec2{1, 2}));
    EXPECT_TRUE(set.SetProperty("align", kZuUIAlignRight));
    // An int32_t is accepted for an alignment, but the previous line stored right, which is 2, so
    // nothing changes and the result is false.
    EXPECT_FALSE(set.SetProperty("align", int32_t(2)));  // already 2
}

TEST_F(PropertyTypes, ListsShareUntilOneChanges) {
    CZuProperty<CZuPropertyInt32List> source(1, "", Ints({7, 9}));
    for (bool duplicate : {false, true}) {
        // Clone shares the list's storage with the source, Duplicate makes its own at once.
        CZuPropertyBase* copy = duplicate ? source.Duplicate() : source.Clone();
        // GetValuePtr gives an untyped pointer to the value inside the property, so the cast must
        // name the exact type and the pointer lasts no longer than the property.
        auto* list = static_cast<CZuPropertyInt32List*>(copy->GetValuePtr());
        EXPECT_EQ(list->SharesWith(source.value), !duplicate);
        EXPECT_TRUE(*list == source.value);
        // Changing a shared list must first give it storage of its own, otherwise the source would
        // grow to three elements too.
        list->Append(1);
        EXPECT_EQ(source.value.Size(), 2u) << duplicate;
        EXPECT_EQ(list->Size(), 3u);
        EXPECT_FALSE(list->SharesWith(source.value));
        delete copy;
    }
    // Sets copied with CopyFrom share the list; a change through one leaves the other.
    CZuPropertySet a, b;
    a.AddProperty(source.Clone());
    b.CopyFrom(a);
    auto* inA = static_cast<CZuPropertyInt32List*>(a.First()->GetValuePtr());
    auto* inB = static_cast<CZuPropertyInt32List*>(b.First()->GetValuePtr());
    EXPECT_TRUE(inA->SharesWith(*inB));
    *inB->GetMutable(0) = 8;
    // The write of 8 went through inB, which parted from the shared storage first, so a still
    // reads 7. The list has two elements, and index 2 gives null instead of reading past them.
    EXPECT_EQ(*inA->Get(0), 7);
    EXPECT_EQ(inB->Get(2), nullptr);
    CZuPropertySet c;
    c.DuplicateFrom(a);
    EXPECT_FALSE(static_cast<CZuPropertyInt32List*>(c.First()->GetValuePtr())->SharesWith(*inA));
}

TEST_F(PropertyTypes, PointersResolveCurrentGroupFirst) {
    auto* other = new CZuResGroup();
    other->SetName("other");
    M().AddGroup(other);
    // Two objects share the name and class but sit in different groups. The group added last is
    // the current one, and a search must prefer its object.
    auto* far = new CZuTestRes();
    far->SetName("tex");
    M().AddRes("CZuTexture", far);
    auto* current = new CZuResGroup();
    current->SetName("current");
    M().AddGroup(current);
    auto* near = new CZuTestRes();
    near->SetName("tex");
    M().AddRes("CZuTexture", near);
    // This name exists in the other group alone, so it shows that the search goes on past the
    // current group.
    auto* only = new CZuTestRes();
    only->SetName("set");
    other->AddRes("CZuPropertySet", only);

    CZuPropertySet set;
    set.AddProperty(new CZuProperty<CZuPropertyPtr<CZuTexture>>(1, "", Unresolved<CZuTexture>(ZuStringHash("tex"))));
    set.AddProperty(new CZuProperty<CZuPropertyList<CZuPropertySetPtr>>(2, ""));
    set.AddProperty(new CZuProperty<CZuPropertyPtr<CZuTexture>>(3, "", Unresolved<CZuTexture>(ZuStringHash("absent"))));
    // The list is filled through the property's own value, which shows below that Resolve also
    // reaches pointers nested in a list.
    auto* list = static_cast<CZuPropertyList<CZuPropertySetPtr>*>(set.FindProperty(2, false)->GetValuePtr());
    list->Append(Unresolved<CZuPropertySet>(ZuStringHash("set")));
    std::string before = Write(&set);
    set.Resolve();
    EXPECT_EQ(static_cast<CZuPropertyPtr<CZuTexture>*>(set.FindProperty(1, false)->GetValuePtr())->object, near);
    EXPECT_EQ(list->Get(0)->object, only);
    auto* absent = static_cast<CZuPropertyPtr<CZuTexture>*>(set.FindProperty(3, false)->GetValuePtr());
    EXPECT_EQ(absent->object, nullptr);
    // A name that is not found loses its hash as well, so the pointer becomes a plain null.
    EXPECT_EQ(absent->hash, 0u);
    // The resolved targets are written as their names again; the missing one as null.
    std::string after = Write(&set);
    // Properties are written in hash order, so the last four bytes belong to property 3, the
    // absent one. They held its name hash before and are zero now; everything ahead of them must
    // be unchanged.
    EXPECT_EQ(after.substr(0, after.size() - 4), before.substr(0, before.size() - 4));
    EXPECT_EQ(after.substr(after.size() - 4), std::string(4, '\0'));
}

TEST_F(PropertyTypes, Interpolation) {
    struct Case {
        const char* what;
        int32_t got, want;
    };
    CZuColour mixed = ZuUIInterpolate(CZuColour{0, 0, 0, 255}, CZuColour{255, 255, 255, 255}, 2048);
    CZuPropertyString a("a"), b("b");
    // Factors run from 0 to 4096. Integer results round down, not towards zero: from 20 to 10 at a
    // quarter is 17.5 and gives 17. The wide span has a difference of 4000000000, past int32, and
    // must still meet at 0. The colour ignores factor bits above the range, so 0x1000800 acts as
    // 2048. Types that cannot blend keep the first value until the factor reaches 4096.
    const Case cases[] = {
        {"int32 halfway", ZuUIInterpolate(int32_t(10), int32_t(20), 2048), 15},
        {"int32 downwards", ZuUIInterpolate(int32_t(20), int32_t(10), 1024), 17},
        {"int32 wide span", ZuUIInterpolate(int32_t(-2000000000), int32_t(2000000000), 2048), 0},
        {"fixed", ZuUIInterpolate(ZuPropFixed{0}, ZuPropFixed{4096}, 1024).v, 1024},
        {"svec2 y", ZuUIInterpolate(CZuSVec2{0, -100}, CZuSVec2{0, 100}, 3072).y, 50},
        {"vec2 x", ZuUIInterpolate(CZuVec2{0, 0}, CZuVec2{4096, 0}, 4096).x, 4096},
        {"colour red", mixed.r, 127},
        {"colour alpha", mixed.a, 255},
        {"colour with high factor bits", ZuUIInterpolate(CZuColour{0, 0, 0, 0}, CZuColour{200, 0, 0, 0}, 0x1000800).r, 100},
        {"bool before the end", ZuUIInterpolate(false, true, 4095), 0},
        {"bool at the end", ZuUIInterpolate(false, true, 4096), 1},
        {"hash steps", int32_t(ZuUIInterpolate(ZuPropHash{1}, ZuPropHash{2}, 4000).v), 1},
        {"string steps", ZuUIInterpolate(a, b, 4096).Text()[0], 'b'},
        {"fraction", ZuUIFraction(150, 100, 300), 1024},
        {"fraction, empty span", ZuUIFraction(5, 10, 10), 4096},
        {"fraction, whole 4096ths", ZuUIFraction(4096 * 3, 0, 4096 * 4), 3072},
        {"alignment for text", ZuUIAlignmentForText(5), 2},
        {"alignment for text, centre", ZuUIAlignmentForText(1), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
}  // namespace zu::test
