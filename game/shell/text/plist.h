// XML property lists ("WyMr/tutorial.plist", "WyMr/Intro.plist") as a tree of dictionaries,
// arrays and strings. Every element owns its children; the document owns the root until a
// user takes the tree over.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace wymr {

class CSimpleElement {
public:
    enum class Kind { Dict, Array, String };
    virtual ~CSimpleElement() = default;
    // Prints the element to the debug trace.
    virtual void dump() const {}
    virtual Kind kind() const = 0;
};

class CDict : public CSimpleElement {
public:
    // Keys compare byte by byte; a value may be none (an element of another kind).
    using Entries = std::map<std::string, CSimpleElement*>;
    explicit CDict(const pugi::xml_node& node);
    ~CDict() override;
    CDict(const CDict&) = delete;
    CDict& operator=(const CDict&) = delete;
    void dump() const override;
    Kind kind() const override { return Kind::Dict; }
    // None for an absent key and for a key stored without value.
    CSimpleElement* get(const std::string& key) const;
    bool contains(const std::string& key) const { return entries_.count(key) != 0; }
    const Entries& entries() const { return entries_; }

private:
    Entries entries_;
};

class CArray : public CSimpleElement {
public:
    explicit CArray(const pugi::xml_node& node);
    ~CArray() override;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    void dump() const override;
    Kind kind() const override { return Kind::Array; }
    int32_t count() const { return int32_t(items_.size()); }
    // None past the end and for an element of another kind.
    CSimpleElement* at(int32_t index) const;

private:
    std::vector<CSimpleElement*> items_;
};

class CString : public CSimpleElement {
public:
    explicit CString(const pugi::xml_node& node);
    void dump() const override;
    Kind kind() const override { return Kind::String; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// "dict", "array" or "string" as its element; none for any other name.
CSimpleElement* createPlistElement(const char* name, const pugi::xml_node& node);

// The tree of a parsed document: the first of "dict", "array" and "string" under "plist",
// or none; none as well for a document nested more than 128 levels deep.
CSimpleElement* createPlistRoot(const pugi::xml_document& xml);

// The element as a dictionary, array or string, or null when it is none or another kind.
const CDict* asDict(const CSimpleElement* e);
const CArray* asArray(const CSimpleElement* e);
const CString* asString(const CSimpleElement* e);

class PlistDocument {
public:
    // Reads the file through the game's file layer. The root is the first of "dict", "array"
    // and "string" under "plist"; none when the file does not load or has none of them.
    explicit PlistDocument(const char* fileName);
    ~PlistDocument();
    PlistDocument(const PlistDocument&) = delete;
    PlistDocument& operator=(const PlistDocument&) = delete;

    CSimpleElement* root() const { return root_; }
    // A user that keeps the elements clears this first; the document then leaves them alone.
    bool ownsRoot = true;

private:
    std::unique_ptr<pugi::xml_document> xml_;
    CSimpleElement* root_ = nullptr;
};

}  // namespace wymr
