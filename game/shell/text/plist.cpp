/*
 * Turns a parsed XML property list into a tree of heap-allocated elements. PlistDocument loads the
 * file, createPlistRoot checks the depth and picks the root, and the constructors of CDict and
 * CArray call createPlistElement for their children, which recurses down the tree. The elements
 * copy their keys and texts, so the tree can outlive the XML document it came from.
 */
#include "game/shell/text/plist.h"

#include <pugixml.hpp>

#include <cstring>

#include "engine/core/crt/crt.h"
#include "game/shell/text/game_xml.h"

namespace wymr {

namespace {

// The elements build, print and delete their children recursively: a deeper document is
// refused, so that it cannot run the game's stack out. The game's own lists nest a few levels.
constexpr int kMaxPlistDepth = 128;

// Whether no node lies more than limit levels below top (walked without recursion).
bool WithinDepth(const pugi::xml_node& top, int limit) {
    // Goes down to first children and climbs back through parents until a sibling is left, with
    // depth following each move. With a limit of 128, a node 128 levels below top passes and one
    // at 129 ends the walk. A null top has no children and passes at once.
    pugi::xml_node node = top;
    int depth = 0;
    for (;;) {
        if (pugi::xml_node child = node.first_child()) {
            if (++depth > limit) return false;
            node = child;
            continue;
        }
        // The test against top comes first, so the walk stops there and does not run on into top's
        // own siblings.
        while (node != top && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node == top) return true;
        node = node.next_sibling();
    }
}

// The next element behind a node, skipping text and other kinds of node.
pugi::xml_node NextPlistElement(pugi::xml_node node) {
    // Indentation and comments between a key and its value are nodes as well, which a plain
    // next_sibling would return.
    do node = node.next_sibling();
    while (node && node.type() != pugi::node_element);
    return node;
}

}  // namespace

CSimpleElement* createPlistElement(const char* name, const pugi::xml_node& node) {
    if (std::strcmp(name, "dict") == 0) return new CDict(node);
    if (std::strcmp(name, "array") == 0) return new CArray(node);
    if (std::strcmp(name, "string") == 0) return new CString(node);
    return nullptr;
}

CDict::CDict(const pugi::xml_node& node) {
    for (pugi::xml_node key = node.child("key"); key; key = key.next_sibling("key")) {
        // The value is whatever element follows the key. In "key a, key b, string x" the element
        // behind a is another key, so a is stored with null and b gets x.
        pugi::xml_node value = NextPlistElement(key);
        CSimpleElement* element = value ? createPlistElement(value.name(), value) : nullptr;
        // A key given again replaces the earlier entry.
        CSimpleElement*& slot = entries_[key.text().get()];
        // For a new key the map has just created a null pointer, and deleting that does nothing.
        delete slot;
        slot = element;
    }
}

CDict::~CDict() {
    for (auto& [key, value] : entries_) delete value;
}

void CDict::dump() const {
    for (const auto& [key, value] : entries_) {
        zu::printf("<%s>  ", key.c_str());
        if (value) value->dump();
    }
}

CSimpleElement* CDict::get(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

// Elements of an unknown kind are stored as null instead of being skipped, so later items keep
// their index in the file.
CArray::CArray(const pugi::xml_node& node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) items_.push_back(createPlistElement(child.name(), child));
}

CArray::~CArray() {
    for (CSimpleElement* item : items_) delete item;
}

void CArray::dump() const {
    for (const CSimpleElement* item : items_)
        if (item) item->dump();
}

CSimpleElement* CArray::at(int32_t index) const {
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

CString::CString(const pugi::xml_node& node) : text_(node.text().get()) {}

void CString::dump() const { zu::printf("%s\n", text_.c_str()); }

const CDict* asDict(const CSimpleElement* e) {
    // The cast relies on kind() alone, so a new element class needs a Kind value of its own.
    return e && e->kind() == CSimpleElement::Kind::Dict ? static_cast<const CDict*>(e) : nullptr;
}
const CArray* asArray(const CSimpleElement* e) {
    return e && e->kind() == CSimpleElement::Kind::Array ? static_cast<const CArray*>(e) : nullptr;
}
const CString* asString(const CSimpleElement* e) {
    return e && e->kind() == CSimpleElement::Kind::String ? static_cast<const CString*>(e) : nullptr;
}

CSimpleElement* createPlistRoot(const pugi::xml_document& xml) {
    pugi::xml_node plist = xml.child("plist");
    if (!WithinDepth(plist, kMaxPlistDepth)) {
        zu::printf("WyMR_PC: a property list nested deeper than %d levels is not read\n", kMaxPlistDepth);
        return nullptr;
    }
    // The order of these names decides, not the order in the file: a "dict" wins over an "array"
    // that stands before it. Without a "plist" element the node is null and no name is found.
    for (const char* name : {"dict", "array", "string"})
        if (pugi::xml_node node = plist.child(name)) return createPlistElement(name, node);
    return nullptr;
}

PlistDocument::PlistDocument(const char* fileName) : xml_(std::make_unique<pugi::xml_document>()) {
    if (LoadGameXml(*xml_, fileName)) root_ = createPlistRoot(*xml_);
}

PlistDocument::~PlistDocument() {
    // The flag is read only here, so a user may take the tree over at any time before the document
    // goes.
    if (ownsRoot) delete root_;
}

}  // namespace wymr
