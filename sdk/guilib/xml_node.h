// DXMLNode: a read-only view of one node of a parsed XML document. The node that parse
// answers (the document's first element) owns the TinyXML document; every node made from it
// holds that root node, so the document lives as long as any of its nodes. Texts come back
// decoded from UTF-8. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/enumeration.h"

class TiXmlNode;
class TiXmlDocument;

namespace qmt::guilib {

class DXMLNode;
using DXMLNodePtr = lang::DPtr<DXMLNode>;

// Why parse gave no document: the reason and, for markup faults, where (1-based; 0 when
// the fault has no place).
struct DXMLParseError {
    std::string text;
    int32_t row = 0;
    int32_t column = 0;
};

class DXMLNode final : public lang::DObject {
public:
    // TinyXML and the readers above it recurse once per level, on the game's stack.
    static constexpr int32_t kMaxDepth = 128;

    ~DXMLNode() override;

    // The root element of the stream's available bytes, read at once; null for a malformed
    // or too deeply nested document, one without an element, a short read or a framework
    // exception while reading (then error, when given, says why). The stream stays open.
    static DXMLNodePtr parse(const io::DInputStreamPtr& stream, DXMLParseError* error = nullptr);
    // The same over bytes in memory.
    static DXMLNodePtr parse(const char* bytes, int32_t size, DXMLParseError* error = nullptr);

    // TinyXML's value: an element's tag, a text's text, a comment's content.
    lang::DStringPtr getName() const;
    // Null when absent; DIllegalArgumentException unless an element, DNullPointerException for
    // a null name.
    lang::DStringPtr getAttribute(const lang::DStringPtr& name) const;
    // DIllegalArgumentException unless a text node.
    lang::DStringPtr getText() const;
    // New nodes for every child, in document order; DIllegalArgumentException on a text node.
    util::DEnumerationPtr getChildren();
    // getName()->equals(name), without making the string for an ASCII value.
    bool nameIs(const char16_t* name) const;
    // getAttribute for a name written in ASCII, without making a string of the name.
    lang::DStringPtr attribute(const char* name) const;
    // The first child node, the first child element and the next sibling element, each made
    // as getChildren makes a child but alone, without an enumeration; null when there is
    // none. The first two raise DIllegalArgumentException on a text node, as getChildren.
    DXMLNodePtr firstChild() const;
    DXMLNodePtr firstChildElement() const;
    DXMLNodePtr nextSiblingElement() const;
    // TinyXML's value as it holds it: UTF-8 bytes, not decoded.
    const char* valueBytes() const;
    bool isElement() const;
    bool isText() const;

    // The same TinyXML node.
    bool equals(const lang::DObject* other) const override;

    // Nodes are made by the thousand as readers walk a document: they come from a pool.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    TiXmlNode* node = nullptr;
    TiXmlDocument* document = nullptr;
    DXMLNodePtr owner;

private:
    class ChildWalk;

    DXMLNode(TiXmlNode* node, TiXmlDocument* document, const DXMLNodePtr& owner)
        : node(node), document(document), owner(owner) {}
    // A node of this document showing the TinyXML node; null for null.
    DXMLNodePtr nodeFor(TiXmlNode* other) const;
    void requireNotText() const;
};

// A node's name for comparing with several words: an ASCII name is compared as it stands,
// any other is decoded once, as getName does (DUTFDataFormatException for bytes that are not
// UTF-8), and compared decoded.
class DXMLName {
public:
    explicit DXMLName(const DXMLNode& node);
    bool is(const char16_t* word) const;

private:
    const char* ascii_ = nullptr;
    lang::DStringPtr decoded_;
};

}  // namespace qmt::guilib
