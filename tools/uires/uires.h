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
};

// The stored form of one value; false with a reason when the type is unknown or the
// tokens do not fit it.
bool EncodeValue(const std::string& type, const std::vector<std::string>& tokens, uint32_t version,
                 groupbin::Bytes* out, std::string* error);
// A set's or a define's data after its name hash; properties in ascending name hash.
bool EncodeSet(const PropertySet& set, uint32_t version, groupbin::Bytes* out, std::string* error);
bool EncodeDefine(const Define& define, uint32_t version, groupbin::Bytes* out, std::string* error);

// The group: a list "CZuPropertyDefine" and a list "CZuPropertySet" (each only when used).
bool BuildGroup(const Resources& resources, groupbin::Group* group, std::string* error);
// The text form (README.md); false with a line-numbered error.
bool ParseText(std::string_view text, Resources* out, std::string* error);

}  // namespace uires
