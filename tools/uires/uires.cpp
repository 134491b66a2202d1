// Stored forms of the UI's property types, written without the engine's reader.
#include "tools/uires/uires.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace uires {

namespace {

using groupbin::Bytes;

// A cursor over one value's tokens, together with what nested encoders need: where errors go, the
// resources that hold inline sets, and the nesting depth. It refers to the tokens without copying
// them, so the vector must outlive it.
struct Reader {
    const std::vector<std::string>& tokens;
    size_t next = 0;
    std::string* error;
    const Resources* context = nullptr;
    int depth = 0;  // of inline sets inside inline sets

    // Returns false so that callers can write return Fail(...). The message is dropped when the
    // caller passed no error string.
    bool Fail(const std::string& why) {
        if (error) *error = why;
        return false;
    }
    // The cursor moves only on success, so a failure at the end leaves next equal to the token
    // count.
    bool Take(std::string* out) {
        if (next >= tokens.size()) return Fail("value ends early");
        *out = tokens[next++];
        return true;
    }
    // Both bounds are inclusive. The token is consumed even when it is refused.
    bool Integer(long long lo, long long hi, long long* out) {
        std::string t;
        if (!Take(&t)) return false;
        if (!groupbin::Number(t, out) || *out < lo || *out > hi) return Fail("'" + t + "' is no number in range");
        return true;
    }
    // A decimal in 4096ths ("1.5" is 6144).
    bool Fixed(long long lo, long long hi, long long* out) {
        std::string t;
        if (!Take(&t)) return false;
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        // Requires the whole token to be a number, and a finite one, since llround has no defined
        // result for infinity or NaN.
        if (t.empty() || *end || !std::isfinite(d)) return Fail("'" + t + "' is no number");
        *out = std::llround(d * 4096.0);
        // The bounds apply to the scaled value, not to the decimal as written.
        if (*out < lo || *out > hi) return Fail("'" + t + "' is out of range");
        return true;
    }
};

void PutU16(Bytes& b, uint16_t v) { groupbin::PutU16(b, v); }
// Keeps the low 32 bits, so negative values are stored in two's complement.
void PutI32(Bytes& b, int64_t v) { groupbin::PutU32(b, uint32_t(v)); }
// Enums take 16 bits in versions below 0x30405 and 32 bits from there on. Version 0 stands for no
// particular old version and takes the wide form.
void PutEnum(Bytes& b, uint32_t v, uint32_t version) {
    if (version != 0 && version < 0x30405)
        PutU16(b, uint16_t(v));
    else
        groupbin::PutU32(b, v);
}
// A name stored as its hash; "-" or "null" for none.
uint32_t NameHash(const std::string& name) {
    return name.empty() || name == "-" || name == "null" ? 0 : groupbin::Hash(name);
}
// The stored count is one more than the text's size: "abc" stores 4 and an empty text 1.
void PutText(Bytes& b, const std::string& text) {
    PutI32(b, int64_t(text.size()) + 1);
    groupbin::PutString(b, text);
}

// Property types whose value is a reference by name: Encode takes one token for them and stores
// its NameHash, so "-" gives 0.
const char* const kPointers[] = {
    "CZuPropertySet*", "CZuPropertyBinding*", "CZuTexture*", "CZuMaterial*", "CZuGxFont*", "CZuUIElement*",
    "CZuUIStylesheet*", "CZuUIPropertySet*", "CZuUILayout*", "CZuUIFocusHandler*", "CZuUIAnimation*",
    "CZuUIElementEventHandler*", "CZuUIElementPropertyBinding*", "CZuUIPickerViewItemSource*",
    "CZuUITableViewItemSource*"};
// Property types written through PutEnum, whose width depends on the version. Their values are
// given in the source as numbers, not as names.
const char* const kEnums[] = {"ZuUIAlignmentH", "ZuUIAlignmentV", "ZuUIFocusWrapMode", "CZuUISoftKey::EKeyType",
                              "CZuUITextInput::EKeyboardLayout"};

// Declared ahead because the encoders call each other in a circle: a set holds values, a value may
// be a style, and a style may own an inline set.
bool Encode(const std::string& type, Reader& r, uint32_t version, Bytes& out);
bool EncodeSetIn(const PropertySet& set, uint32_t version, Bytes* out, Reader& r);

// name hash, has-inline byte, then the inline set as a whole object (its own name hash first).
bool PutStyle(const std::string& name, bool isInline, Reader& r, uint32_t version, Bytes& out) {
    groupbin::PutU32(out, NameHash(name));
    out.push_back(isInline);
    if (!isInline) return true;
    const PropertySet* set = nullptr;
    if (r.context)
        for (const PropertySet& s : r.context->inlines)
            if (s.name == name) set = &s;
    // Also reached when there is no context, so inline styles can be encoded only where the
    // resources are passed along.
    if (!set) return r.Fail("no inline set '" + name + "'");
    // Stops an inline set that contains itself, directly or through others, which would otherwise
    // recurse without end. Depths 0 to 15 pass, so 16 sets may nest.
    if (r.depth >= 16) return r.Fail("inline sets nest too deep at '" + name + "'");
    groupbin::PutU32(out, NameHash(name));
    // EncodeRecord copies this depth into the reader of each property, which is how the count
    // reaches styles further down.
    ++r.depth;
    bool ok = EncodeSetIn(*set, version, &out, r);
    --r.depth;
    return ok;
}

// A style: a name ("-" none), or "inline NAME" for a style owning the inline set NAME.
bool EncodeStyle(Reader& r, uint32_t version, Bytes& out) {
    std::string t;
    if (!r.Take(&t)) return false;
    // The word is reserved here: a plain reference to a style called "inline" cannot be written.
    bool isInline = t == "inline";
    if (isInline && !r.Take(&t)) return false;
    return PutStyle(t, isInline, r, version, out);
}

// Encodes elements up to the closing bracket, each taking as many tokens as its type needs. For
// int16, "[ 3 5 ]" gives a count of 2 and then the bytes 03 00 05 00. Lists of lists work because
// the inner call consumes its own brackets.
bool EncodeList(const std::string& element, Reader& r, uint32_t version, Bytes& out) {
    std::string open;
    if (!r.Take(&open)) return false;
    if (open != "[") return r.Fail("a list starts with '['");
    // The count is stored before the elements but known only after them, so they are collected
    // here first.
    Bytes items;
    int32_t count = 0;
    while (true) {
        if (r.next >= r.tokens.size()) return r.Fail("a list ends with ']'");
        // Only looked at, not taken: any other token belongs to the next element and must still be
        // there for Encode.
        if (r.tokens[r.next] == "]") {
            ++r.next;
            break;
        }
        if (!Encode(element, r, version, items)) return false;
        ++count;
    }
    PutI32(out, count);
    out.insert(out.end(), items.begin(), items.end());
    return true;
}

// A signal's handler references in brackets, each "HANDLER", "OWNER.HANDLER" or
// "class:CLASS.HANDLER": int32 count, then per reference a match-class byte and the owner's
// and the handler's hashes.
bool EncodeSignal(Reader& r, Bytes& out) {
    std::string open;
    if (!r.Take(&open)) return false;
    if (open != "[") return r.Fail("a signal's references start with '['");
    Bytes refs;
    int32_t count = 0;
    while (true) {
        std::string t;
        if (!r.Take(&t)) return r.Fail("a signal's references end with ']'");
        if (t == "]") break;
        bool matchClass = t.compare(0, 6, "class:") == 0;
        if (matchClass) t = t.substr(6);
        // Splits at the last dot, so "A.B.Go" has the owner "A.B" and the handler "Go". Without a
        // dot the whole token is the handler and the owner's hash is stored as 0.
        size_t dot = t.rfind('.');
        std::string owner = dot == std::string::npos ? "" : t.substr(0, dot);
        std::string handler = dot == std::string::npos ? t : t.substr(dot + 1);
        // Refuses "A." for its missing handler and "class:Go" because a class match needs a class
        // to compare with.
        if (handler.empty() || (matchClass && owner.empty())) return r.Fail("'" + t + "' is no handler reference");
        refs.push_back(!owner.empty() && matchClass);
        groupbin::PutU32(refs, owner.empty() ? 0 : groupbin::Hash(owner));
        groupbin::PutU32(refs, groupbin::Hash(handler));
        ++count;
    }
    PutI32(out, count);
    out.insert(out.end(), refs.begin(), refs.end());
    return true;
}

// Picks the stored form by the type's name and appends it to out, taking the tokens it needs from
// r. Leftover tokens are the caller's concern, because a list calls this once per element. On
// failure out may already hold part of the value, for example the first numbers of a colour, so
// the caller must not use it.
bool Encode(const std::string& type, Reader& r, uint32_t version, Bytes& out) {
    long long n = 0;
    std::string t;
    struct Int {
        const char* name;
        long long lo, hi;
        int bytes;
    };
    // Ranges and widths of the plain integers. The range check comes first, so cutting a value to
    // its width below loses nothing.
    static const Int kInts[] = {{"int8", -128, 127, 1},
                                {"uint8", 0, 255, 1},
                                {"int16", -32768, 32767, 2},
                                {"uint16", 0, 65535, 2},
                                {"int32", INT32_MIN, INT32_MAX, 4},
                                {"uint32", 0, UINT32_MAX, 4},
                                {"zuangle", INT32_MIN, INT32_MAX, 4}};
    for (const Int& i : kInts) {
        if (type != i.name) continue;
        if (!r.Integer(i.lo, i.hi, &n)) return false;
        // Lowest byte first; going through uint64_t keeps the shifts defined for negative values.
        // An int16 of -2 becomes FE FF.
        for (int k = 0; k < i.bytes; ++k) out.push_back(uint8_t(uint64_t(n) >> (8 * k)));
        return true;
    }
    if (std::find(std::begin(kEnums), std::end(kEnums), type) != std::end(kEnums)) {
        if (!r.Integer(0, UINT32_MAX, &n)) return false;
        PutEnum(out, uint32_t(n), version);
        return true;
    }
    if (std::find(std::begin(kPointers), std::end(kPointers), type) != std::end(kPointers) || type == "hash") {
        if (!r.Take(&t)) return false;
        groupbin::PutU32(out, NameHash(t));
        return true;
    }
    if (type == "CZuUIStyle") return EncodeStyle(r, version, out);
    if (type == "bool") {
        if (!r.Take(&t)) return false;
        if (t != "true" && t != "false" && t != "1" && t != "0") return r.Fail("a bool is true or false");
        out.push_back(t == "true" || t == "1");
        return true;
    }
    if (type == "float") {
        if (!r.Take(&t)) return false;
        char* end = nullptr;
        float f = std::strtof(t.c_str(), &end);
        if (t.empty() || *end) return r.Fail("'" + t + "' is no number");
        groupbin::PutF32(out, f);
        // Version 0 takes the newer form without the extra byte, in line with PutEnum.
        if (version != 0 && version < 0x30700) out.push_back(0);  // older files give floats 5 bytes
        return true;
    }
    if (type == "zufixed" || type == "zusfixed") {
        // The narrow form holds 16 bits of 4096ths, so its values run from -8 to just under 8:
        // "7.5" is stored as 30720, while "8" would be 32768 and is refused.
        bool wide = type == "zufixed";
        if (!r.Fixed(wide ? INT32_MIN : -32768, wide ? INT32_MAX : 32767, &n)) return false;
        wide ? PutI32(out, n) : PutU16(out, uint16_t(n));
        return true;
    }
    if (type == "CZuStringS" || type == "CZuStringL") {
        if (!r.Take(&t)) return false;
        // The text must stay shorter than the room, so at most 31 or 159 bytes are accepted.
        size_t room = type == "CZuStringS" ? 32 : 160;
        if (t.size() >= room || t.find('\0') != std::string::npos) return r.Fail("text too long for " + type);
        groupbin::PutString(out, t);
        return true;
    }
    if (type == "CZuPropertyString") {
        if (!r.Take(&t)) return false;
        PutText(out, t);
        return true;
    }
    // Records of a fixed count of numbers.
    struct Record {
        const char* name;
        int count;
        long long lo, hi;
        int bytes;
    };
    // Each component is a token of its own and is checked separately: the colour "255 0 0 255"
    // takes four tokens and gives FF 00 00 FF.
    static const Record kRecords[] = {{"CZuColour", 4, 0, 255, 1},
                                      {"CZuVec2", 2, INT32_MIN, INT32_MAX, 4},
                                      {"CZuSVec2", 2, -32768, 32767, 2},
                                      {"CZuUIRect", 4, INT32_MIN, INT32_MAX, 4}};
    for (const Record& rec : kRecords) {
        if (type != rec.name) continue;
        for (int c = 0; c < rec.count; ++c) {
            if (!r.Integer(rec.lo, rec.hi, &n)) return false;
            for (int k = 0; k < rec.bytes; ++k) out.push_back(uint8_t(uint64_t(n) >> (8 * k)));
        }
        return true;
    }
    if (type == "CZuUILayoutForm::Dimension") {
        // offset (design units, decimal), target item name ("-" the form), edge 0 to 4
        if (!r.Fixed(INT32_MIN, INT32_MAX, &n)) return false;
        PutI32(out, n);
        if (!r.Take(&t)) return false;
        groupbin::PutU32(out, NameHash(t));
        if (!r.Integer(0, 4, &n)) return false;
        // Stored as an enum, so the size of a dimension changes with the version too.
        PutEnum(out, uint32_t(n), version);
        return true;
    }
    if (type.compare(0, 7, "Signal_") == 0) return EncodeSignal(r, out);
    const std::string prefix = "CZuPropertyList<";
    // Cuts the element type out between the prefix and the last '>': "CZuPropertyList<int16>" has
    // 22 characters, so 22 - 16 - 1 = 5 remain, "int16". Only the last '>' goes, so a nested list
    // type keeps its own. An empty element type fails the size test and ends as unknown.
    if (type.size() > prefix.size() + 1 && type.compare(0, prefix.size(), prefix) == 0 && type.back() == '>')
        return EncodeList(type.substr(prefix.size(), type.size() - prefix.size() - 1), r, version, out);
    return r.Fail("unknown property type '" + type + "'");
}

// Writes one property: name hash, type hash, then the value. The outer reader supplies only the
// error string, context and depth; its tokens are not touched.
bool EncodeRecord(const std::string& name, const std::string& type, const std::vector<std::string>& value,
                  uint32_t version, Bytes* out, Reader& outer) {
    groupbin::PutU32(*out, groupbin::Hash(name));
    groupbin::PutU32(*out, groupbin::Hash(type));
    Reader r{value, 0, outer.error, outer.context, outer.depth};
    // The value must use up its tokens exactly. Fail runs only when Encode succeeded with some
    // left over, so it does not overwrite an earlier message.
    if (Encode(type, r, version, *out) && (r.next == value.size() || r.Fail("too many values for " + type)))
        return true;
    // Puts the property's name before the message. Inside inline sets this happens once per level,
    // so the message reads from the outermost property inwards.
    if (outer.error) *outer.error = name + ": " + *outer.error;
    return false;
}

// Writes a set's parent, binding, properties and, for a UI set, its style. The set's own name is
// not written here: PutStyle, EncodeStylesheet and EncodeAnimation put it in front, and BuildGroup
// gives it to the resource.
bool EncodeSetIn(const PropertySet& set, uint32_t version, Bytes* out, Reader& r) {
    groupbin::PutU32(*out, NameHash(set.parent));
    groupbin::PutU32(*out, set.bindingClass.empty() ? 0 : groupbin::Hash(set.bindingClass));
    out->insert(out->end(), set.bindingData.begin(), set.bindingData.end());
    // The engine keeps a set sorted by unsigned name hash and writes it in that order.
    std::vector<const Property*> sorted;
    // Sorting pointers leaves the caller's set in its source order.
    for (const Property& p : set.properties) sorted.push_back(&p);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Property* a, const Property* b) {
        return groupbin::Hash(a->name) < groupbin::Hash(b->name);
    });
    // After sorting, equal hashes are neighbours, so comparing pairs finds every duplicate. Two
    // different names with the same hash are refused as well, since the stored form could not tell
    // them apart.
    for (size_t i = 1; i < sorted.size(); ++i)
        if (groupbin::Hash(sorted[i]->name) == groupbin::Hash(sorted[i - 1]->name))
            return r.Fail("set " + set.name + ": property " + sorted[i]->name + " given twice");
    // The count is stored in 16 bits and would be cut off beyond 65535.
    if (sorted.size() > 0xffff) return r.Fail("set " + set.name + ": too many properties");
    PutU16(*out, uint16_t(sorted.size()));
    for (const Property* p : sorted)
        if (!EncodeRecord(p->name, p->type, p->value, version, out, r)) return false;
    // Only a UI set ends with a style; a plain set stops after its properties.
    return !set.ui || PutStyle(set.style, set.styleInline, r, version, *out);
}

}  // namespace

// Encodes a single value on its own, without the name and type hashes of EncodeRecord. The tokens
// must be used up exactly. The bytes are appended to out, which may hold a partial value after a
// failure.
bool EncodeValue(const std::string& type, const std::vector<std::string>& tokens, uint32_t version, Bytes* out,
                 std::string* error, const Resources* context) {
    Reader r{tokens, 0, error, context};
    if (!Encode(type, r, version, *out)) return false;
    if (r.next != tokens.size()) return r.Fail("too many values for " + type);
    return true;
}

bool EncodeSet(const PropertySet& set, uint32_t version, Bytes* out, std::string* error, const Resources* context) {
    const std::vector<std::string> none;
    // There are no tokens at this level: the reader only carries the error string, the context and
    // a depth of 0. EncodeRecord makes a reader for each property's value.
    Reader r{none, 0, error, context};
    return EncodeSetIn(set, version, out, r);
}

bool EncodeStylesheet(const Stylesheet& sheet, uint32_t version, Bytes* out, std::string* error,
                      const Resources* context) {
    groupbin::PutU32(*out, NameHash(sheet.parent));
    // The sets as a managed list: count, then per set its class hash and the whole object.
    groupbin::PutU32(*out, uint32_t(sheet.sets.size()));
    for (const PropertySet& s : sheet.sets) {
        groupbin::PutU32(*out, groupbin::Hash("CZuUIPropertySet"));
        groupbin::PutU32(*out, NameHash(s.name));
        // Works on a copy marked as a UI set, so that the style part is written whatever the
        // source set says and the caller's sheet stays unchanged.
        PropertySet ui = s;
        ui.ui = true;
        if (!EncodeSet(ui, version, out, error, context)) return false;
    }
    return true;
}

// Gives the type of an engine-defined UI property by its name, or "" for a name that is not in the
// table.
std::string UIDefineType(const std::string& name) {
    struct Row {
        const char* type;
        const char* name;
    };
    // The table is built at compile time from the engine's own list: the macro keeps the type name
    // and the property name of each entry and ignores the rest.
    static const Row kDefines[] = {
#define ZU_UI_DEFINE(TYPE, TYPE_NAME, NAME, ...) {TYPE_NAME, NAME},
#include "engine/ui/ui_defines.def"
#undef ZU_UI_DEFINE
    };
    for (const Row& d : kDefines)
        if (name == d.name) return d.type;
    return "";
}

// Writes the type hash, a has-default byte and, if there is a default, a full property record,
// which repeats the type hash after the name. The reader has no context, so a default cannot be an
// inline style.
bool EncodeDefine(const Define& d, uint32_t version, Bytes* out, std::string* error) {
    groupbin::PutU32(*out, groupbin::Hash(d.type));
    out->push_back(d.hasDefault);
    const std::vector<std::string> none;
    Reader r{none, 0, error};
    return !d.hasDefault || EncodeRecord(d.name, d.type, d.value, version, out, r);
}

bool EncodeAnimation(const Resources& res, size_t index, Bytes* out, std::string* error) {
    const Animation& a = res.animations[index];
    groupbin::PutI32(*out, a.size[0]);
    groupbin::PutI32(*out, a.size[1]);
    // Key times may be equal but must not go backwards. The source order is kept as it is; nothing
    // is sorted here.
    for (size_t i = 1; i < a.keys.size(); ++i)
        if (a.keys[i].time < a.keys[i - 1].time) {
            if (error) *error = "animation " + a.name + ": keys out of time order";
            return false;
        }
    groupbin::PutU32(*out, uint32_t(a.keys.size()));
    for (const KeyFrame& k : a.keys) {
        uint32_t h = NameHash(k.name);
        groupbin::PutU32(*out, h);
        groupbin::PutI32(*out, k.time);
        // The key's set is named like the key.
        groupbin::PutU32(*out, h);
        if (!EncodeSet(k.set, res.version, out, error, &res)) return false;
    }
    return true;
}

// Rebuilds the group from scratch as one list per resource class, in a fixed order, leaving out
// empty lists. It stops at the first resource that fails, and g then holds only what came before,
// so it must not be used after false.
bool BuildGroup(const Resources& res, groupbin::Group* g, std::string* error) {
    *g = groupbin::Group();
    g->version = res.version;
    g->name = res.group;
    g->flags = res.flags;
    if (!res.defines.empty()) {
        groupbin::List list{"CZuPropertyDefine", {}};
        for (const Define& d : res.defines) {
            groupbin::Resource r{"CZuPropertyDefine", d.name, {}, false};
            if (!EncodeDefine(d, res.version, &r.data, error)) return false;
            list.resources.push_back(std::move(r));
        }
        g->lists.push_back(std::move(list));
    }
    // Two passes split the sets by kind into two lists, plain sets first, each keeping the source
    // order.
    for (bool ui : {false, true}) {
        const char* cls = ui ? "CZuUIPropertySet" : "CZuPropertySet";
        groupbin::List list{cls, {}};
        for (const PropertySet& s : res.sets) {
            if (s.ui != ui) continue;
            groupbin::Resource r{cls, s.name, {}, false};
            if (!EncodeSet(s, res.version, &r.data, error, &res)) return false;
            list.resources.push_back(std::move(r));
        }
        if (!list.resources.empty()) g->lists.push_back(std::move(list));
    }
    if (!res.sheets.empty()) {
        groupbin::List list{"CZuUIStylesheet", {}};
        for (const Stylesheet& s : res.sheets) {
            groupbin::Resource r{"CZuUIStylesheet", s.name, {}, false};
            if (!EncodeStylesheet(s, res.version, &r.data, error, &res)) return false;
            list.resources.push_back(std::move(r));
        }
        g->lists.push_back(std::move(list));
    }
    // Elements and layouts that nothing owns, and handlers of no element.
    groupbin::List elements{"CZuUIElement", {}}, layouts{"CZuUILayout", {}};
    for (size_t i = 0; i < res.elements.size(); ++i) {
        if (res.elements[i].parent >= 0) continue;
        // The resource carries the element's own class, while the list it goes into is named after
        // the base class.
        groupbin::Resource r{res.elements[i].className, res.elements[i].name, {}, false};
        if (!EncodeElement(res, i, &r.data, error)) return false;
        elements.resources.push_back(std::move(r));
    }
    for (size_t i = 0; i < res.items.size(); ++i) {
        const LayoutItem& item = res.items[i];
        // Skips items that belong to another item or to an element, and items of a kind other than
        // a layout, so only free-standing layouts become resources.
        if (item.owner >= 0 || item.element >= 0 || LayoutItemKind(item.className) != ItemKind::kLayout) continue;
        groupbin::Resource r{item.className, item.name, {}, false};
        if (!EncodeLayoutItem(res, i, &r.data, error)) return false;
        layouts.resources.push_back(std::move(r));
    }
    groupbin::List focus{"CZuUIFocusHandler", {}}, handlers{"CZuUIElementEventHandler", {}};
    for (const Handler& h : res.handlers)
        if (h.element < 0) (h.focus ? focus : handlers).resources.push_back({h.className, h.name, {}, false});
    groupbin::List animations{"CZuUIAnimation", {}};
    for (size_t i = 0; i < res.animations.size(); ++i) {
        groupbin::Resource r{"CZuUIAnimation", res.animations[i].name, {}, false};
        if (!EncodeAnimation(res, i, &r.data, error)) return false;
        animations.resources.push_back(std::move(r));
    }
    // Fixes the order of the last five lists. Their contents are moved out, so the local lists
    // must not be used after this loop.
    for (groupbin::List* l : {&elements, &layouts, &focus, &handlers, &animations})
        if (!l->resources.empty()) g->lists.push_back(std::move(*l));
    return true;
}

}  // namespace uires
