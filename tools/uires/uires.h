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

// An element of any class (the game's element classes share the element's stored form).
// Elements without a parent are resources of the group; the others are children of the
// element at index parent (earlier in the list), in declaration order.
struct Element {
    std::string className = "CZuUIElement";
    std::string name;
    int parent = -1;
    int32_t size[2] = {0, 0};
    int32_t pos[2] = {0, 0};
    PropertySet set;  // a UI set named like the element
    // The item source a table or picker view stores after its handlers: its class (empty
    // for none, stored as 0), the object named like the element. Elements of other classes
    // (a game's own views) store it only when hasSource is set.
    std::string sourceClass;
    bool hasSource = false;
};

// A layout, a layout-item container or a spacer. owner is the index of the layout a
// container belongs to or of the container a nested layout or spacer fills; element the
// index of the element whose own layout this is. With neither, a layout is a resource of
// the group (for "layout" properties). Containers hold elements by name: they are named
// like the element they place and store no child for it.
struct LayoutItem {
    std::string className;
    std::string name;
    int owner = -1;
    int element = -1;
    PropertySet set;
    bool column = false;  // a grid track: a column, else a row
};

// A focus handler or event handler: its own only (element -1) a resource of the group.
struct Handler {
    std::string className;
    std::string name;
    bool focus = false;
    int element = -1;
};

// A key of an animation: its time (ms) and the UI set of values at that time.
struct KeyFrame {
    std::string name;  // empty: unnamed (hash 0)
    int32_t time = 0;
    PropertySet set;
};

// An animation resource: the size it was made for (unbounded by default) and its keys in
// time order.
struct Animation {
    std::string name;
    int32_t size[2] = {0x7fffffff, 0x7fffffff};
    std::vector<KeyFrame> keys;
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
    std::vector<Element> elements;
    std::vector<LayoutItem> items;
    std::vector<Handler> handlers;
    std::vector<Animation> animations;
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

// An element's stored form after its name hash: its children, size, position, set,
// layout, focus handler and event handlers.
bool EncodeElement(const Resources& res, size_t index, groupbin::Bytes* out, std::string* error);
// A layout item's stored form after its name hash.
bool EncodeLayoutItem(const Resources& res, size_t index, groupbin::Bytes* out, std::string* error);
// An animation's stored form after its name hash: size, key count, then per key its name
// hash, time and UI set.
bool EncodeAnimation(const Resources& res, size_t index, groupbin::Bytes* out, std::string* error);
enum class ItemKind { kLayout, kContainer, kSpacer, kTrack, kUnknown };
ItemKind LayoutItemKind(const std::string& className);

// The group: lists "CZuPropertyDefine", "CZuPropertySet", "CZuUIPropertySet" and
// "CZuUIStylesheet", "CZuUIElement", "CZuUILayout", "CZuUIFocusHandler",
// "CZuUIElementEventHandler" and "CZuUIAnimation" (each only when used).
bool BuildGroup(const Resources& resources, groupbin::Group* group, std::string* error);
// The text form (README.md); false with a line-numbered error.
bool ParseText(std::string_view text, Resources* out, std::string* error);

}  // namespace uires
