// Writes the UI's resources (property sets and property defines) into resource group
// binaries through the group writer, from a model built in code or read from a text form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/groupbin/group_writer.h"

namespace uires {

// A typed value as text tokens: numbers, names (hashed where the type stores a hash),
// texts, and lists in brackets ("[ a b ]").
struct Property {
    std::string name;
    std::string type;
    std::vector<std::string> value;
};

struct PropertySet {
    std::string name;
    std::string parent;        // empty: none
    std::string bindingClass;  // empty: none
    groupbin::Bytes bindingData;
    std::vector<Property> properties;
    // A UI property set ("CZuUIPropertySet") carries a style after the set: the name of
    // the set it inherits from, or an inline set of that name (Resources::inlines).
    bool ui = false;
    std::string style;  // empty: none
    bool styleInline = false;
};

// A stylesheet: UI property sets looked up by name, falling back to the parent sheet.
struct Stylesheet {
    std::string name;
    std::string parent;  // empty: none
    std::vector<PropertySet> sets;
};

struct Define {
    std::string name;
    std::string type;
    bool hasDefault = false;
    std::vector<std::string> value;
};

struct Resources {
    uint32_t version = 0x30702;  // of the group binary; older than 3.4.5 stores enums in 16 bits
    std::string group;
    uint32_t flags = 0;
    std::vector<PropertySet> sets;
    std::vector<Define> defines;
    // UI sets that styles own ("inline NAME" in a style value), written only inside them.
    std::vector<PropertySet> inlines;
    std::vector<Stylesheet> sheets;
};

// The stored form of one value; false with a reason when the type is unknown or the
// tokens do not fit it. Styles find their inline sets in context.
bool EncodeValue(const std::string& type, const std::vector<std::string>& tokens, uint32_t version,
                 groupbin::Bytes* out, std::string* error, const Resources* context = nullptr);
// A set's or a define's data after its name hash; properties in ascending name hash, then
// a UI set's style.
bool EncodeSet(const PropertySet& set, uint32_t version, groupbin::Bytes* out, std::string* error,
               const Resources* context = nullptr);
bool EncodeStylesheet(const Stylesheet& sheet, uint32_t version, groupbin::Bytes* out, std::string* error,
                      const Resources* context = nullptr);
// The type name of a UI property define, empty for a name the UI does not define.
std::string UIDefineType(const std::string& name);
bool EncodeDefine(const Define& define, uint32_t version, groupbin::Bytes* out, std::string* error);

// The group: lists "CZuPropertyDefine", "CZuPropertySet", "CZuUIPropertySet" and
// "CZuUIStylesheet" (each only when used).
bool BuildGroup(const Resources& resources, groupbin::Group* group, std::string* error);
// The text form (README.md); false with a line-numbered error.
bool ParseText(std::string_view text, Resources* out, std::string* error);

}  // namespace uires
