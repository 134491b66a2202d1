/*
 * Turns XML bytes into a TinyXML tree and gives access to it through small reference-counted
 * handles. Parsing copies the input, runs the nesting scan over the copy and only then lets
 * TinyXML build the tree. The root handle owns the document; handles reached from it hold a
 * reference to the root, so the tree lives as long as one of them does. They are made on demand,
 * and one tree node can have several. A failed parse returns null and fills in the error if the
 * caller passed one.
 */
#include "sdk/guilib/xml_node.h"

#include <tinyxml.h>

#include <cstring>
#include <memory>

#include "framework/ostrel/src/common/lang/pool.h"
#include "sdk/guilib/xml_nesting.h"

namespace qmt::guilib {

namespace {

// TinyXML's UTF-8 reading may step up to three bytes past a lead byte before it looks for
// the end, so the buffer ends in more than one zero byte.
constexpr int32_t kXmlTailZeros = 4;

lang::DStringPtr xmlText(const char* utf8) { return lang::DString::fromUTF8(utf8); }

lang::FixedSizePool* g_nodePool = nullptr;

// Bytes below 0x80 have the same value in UTF-8 and UTF-16, which is what lets DXMLName compare
// such a name without decoding it.
bool isAscii(const char* text) {
    for (auto* b = reinterpret_cast<const unsigned char*>(text); *b; ++b)
        if (*b >= 0x80) return false;
    return true;
}

void noteXmlError(DXMLParseError* error, const char* text, int32_t row, int32_t column) {
    if (error) *error = {text, row, column};
}

}  // namespace

// Only the root handle has a document, and deleting it frees the whole tree. For the others
// document is null, and clearing owner releases their hold on the root.
DXMLNode::~DXMLNode() {
    delete document;
    document = nullptr;
    owner = nullptr;
}

DXMLNodePtr DXMLNode::parse(const char* bytes, int32_t size, DXMLParseError* error) {
    // A negative size is treated as empty input, which keeps the allocation and the copy below in
    // range.
    if (size < 0) size = 0;
    std::unique_ptr<char[]> buffer(new char[size_t(size) + kXmlTailZeros]);
    if (size > 0) std::memcpy(buffer.get(), bytes, size_t(size));
    std::memset(buffer.get() + size, 0, kXmlTailZeros);
    // Has to come before Parse(), which recurses once per level: the depth must be known to be
    // within kMaxDepth by then.
    const XmlNestingFault fault = FindXmlNestingFault(buffer.get(), size_t(size), kMaxDepth);
    if (fault.text) {
        int32_t row, column;
        XmlOffsetToRowColumn(buffer.get(), fault.offset, &row, &column);
        noteXmlError(error, fault.text, row, column);
        return nullptr;
    }
    std::unique_ptr<TiXmlDocument> document(new TiXmlDocument());
    document->Parse(buffer.get(), nullptr, TIXML_DEFAULT_ENCODING);
    // TinyXML keeps its own copies of names and values, so the input can go before the tree is
    // used.
    buffer.reset();
    if (document->Error()) {
        noteXmlError(error, document->ErrorDesc(), document->ErrorRow(), document->ErrorCol());
        return nullptr;
    }
    TiXmlElement* rootElement = document->FirstChildElement();
    if (!rootElement) {
        // Row and column 0 stand for no position; XmlOffsetToRowColumn() counts both from 1.
        noteXmlError(error, "no element", 0, 0);
        return nullptr;
    }
    // The handle takes over the document. Its owner stays null, since a reference to itself would
    // keep it alive for ever.
    return DXMLNodePtr(new DXMLNode(rootElement, document.release(), nullptr));
}

DXMLNodePtr DXMLNode::parse(const io::DInputStreamPtr& stream, DXMLParseError* error) {
    try {
        // Takes available() as the length of the whole document. Bytes the stream already has in
        // memory are parsed in place; otherwise the read must deliver exactly n bytes. With n at 0
        // the read is skipped and the other overload deals with the empty input.
        const int32_t n = stream->available();
        if (n >= 0) {
            if (const signed char* data = n > 0 ? stream->getData() : nullptr)
                return parse(reinterpret_cast<const char*>(data), n, error);
            lang::DbyteArrayPtr bytes(new lang::DbyteArray(n));
            if ((n > 0 ? stream->read(bytes) : 0) == n)
                return parse(reinterpret_cast<const char*>(bytes->data()), n, error);
        }
        noteXmlError(error, "short read", 0, 0);
        return nullptr;
    } catch (const lang::DExceptionBase& e) {
        // Only framework exceptions become a parse error; others go on to the caller.
        if (!e.isFramework()) throw;
        noteXmlError(error, "read failed", 0, 0);
        return nullptr;
    }
}

lang::DStringPtr DXMLNode::getName() const { return xmlText(node->Value()); }

lang::DStringPtr DXMLNode::getAttribute(const lang::DStringPtr& name) const {
    const TiXmlElement* element = node->ToElement();
    if (!element) lang::throwException(lang::DIllegalArgumentException);
    // A short ASCII name is its own UTF-8: it is looked up from the stack.
    const lang::DString& text = *name;
    const char16_t* units = text.text();
    char ascii[64];
    // A name of up to 63 units fits with its closing zero. A unit of 0 would cut the C string
    // short and one from 0x80 up needs more than one byte, so either ends the loop early and the
    // name takes the UTF-8 route below.
    if (text.length() < int32_t(sizeof ascii)) {
        int32_t i = 0;
        for (; i < text.length() && units[i] >= 1 && units[i] < 0x80; ++i) ascii[i] = char(units[i]);
        if (i == text.length()) {
            ascii[i] = 0;
            return xmlText(element->Attribute(ascii));
        }
    }
    const lang::DbyteArrayPtr key = text.getBytesUTF8(true);
    return xmlText(element->Attribute(reinterpret_cast<const char*>(key->data())));
}

// Takes the name as ready UTF-8 bytes, which saves the conversion that getAttribute() does.
lang::DStringPtr DXMLNode::attribute(const char* name) const {
    const TiXmlElement* element = node->ToElement();
    if (!element) lang::throwException(lang::DIllegalArgumentException);
    return xmlText(element->Attribute(name));
}

lang::DStringPtr DXMLNode::getText() const {
    const TiXmlText* text = node->ToText();
    if (!text) lang::throwException(lang::DIllegalArgumentException);
    return xmlText(text->Value());
}

// The children made one at a time as the walk reaches them, with no list of them all: the
// walk holds the one it answered last, as a list would (a caller keeps any other by a count).
class DXMLNode::ChildWalk final : public lang::DObject, public util::DEnumeration {
public:
    // root_ keeps the document alive during the walk, even if the caller drops the node it started
    // from.
    ChildWalk(TiXmlNode* first, const DXMLNodePtr& root) : util::DEnumeration(this), next_(first), root_(root) {}

    bool hasMoreElements() override { return next_ != nullptr; }
    // Returns a raw pointer that current_ keeps alive until the next element is made or the walk
    // is destroyed; a caller who needs it longer must take a reference. Past the end the answer is
    // null.
    lang::DObject* nextElement() override {
        if (!next_) return nullptr;
        current_ = DXMLNodePtr(new DXMLNode(next_, nullptr, root_));
        next_ = next_->NextSibling();
        return current_.raw();
    }

    // The class is final, so its blocks all have one size and the size test of DXMLNode::operator
    // new isn't needed.
    static void* operator new(size_t size) { return lang::lazyPool(g_walkPool, int(size), 32, 1).allocate(); }
    static void operator delete(void* p) {
        if (g_walkPool) g_walkPool->free(p);
    }

private:
    static inline lang::FixedSizePool* g_walkPool = nullptr;
    TiXmlNode* next_;
    DXMLNodePtr root_;
    DXMLNodePtr current_;
};

util::DEnumerationPtr DXMLNode::getChildren() {
    requireNotText();
    return util::DEnumerationPtr(new ChildWalk(node->FirstChild(), owner ? owner : DXMLNodePtr(this)));
}

void DXMLNode::requireNotText() const {
    if (isText()) lang::throwException(lang::DIllegalArgumentException);
}

// Passes on the root as owner, or this handle if it is the root itself. Each handle thus refers
// straight to the root, and no chain of parent handles is kept alive.
DXMLNodePtr DXMLNode::nodeFor(TiXmlNode* other) const {
    if (!other) return nullptr;
    return DXMLNodePtr(new DXMLNode(other, nullptr, owner ? owner : DXMLNodePtr(const_cast<DXMLNode*>(this))));
}

// The first child may be text or a comment; firstChildElement() steps over those.
DXMLNodePtr DXMLNode::firstChild() const {
    requireNotText();
    return nodeFor(node->FirstChild());
}

DXMLNodePtr DXMLNode::firstChildElement() const {
    requireNotText();
    return nodeFor(node->FirstChildElement());
}

// Has no test for text, so a walk can go from a text node to the next element.
DXMLNodePtr DXMLNode::nextSiblingElement() const { return nodeFor(node->NextSiblingElement()); }

// The bytes belong to the tree and are valid only while a handle keeps it alive.
const char* DXMLNode::valueBytes() const { return node->Value(); }

void* DXMLNode::operator new(size_t size) {
    // A derived class of another size would not fit the pool's blocks and goes to the base
    // allocator. operator delete must make the same test, or a block would return to the wrong
    // place.
    if (size != sizeof(DXMLNode)) return lang::DObject::operator new(size);
    return lang::lazyPool(g_nodePool, int(sizeof(DXMLNode)), 128, 1).allocate();
}

void DXMLNode::operator delete(void* p, size_t size) {
    if (size != sizeof(DXMLNode)) return lang::DObject::operator delete(p);
    // After the framework's shutdown pass the pool and its blocks are gone already.
    if (g_nodePool) g_nodePool->free(p);
}

// Compares without decoding while the bytes are ASCII. Against u"rows" the name "row" fails at
// index 3, where 0 meets 's'; reaching a 0 after the comparison means that both ended together.
bool DXMLNode::nameIs(const char16_t* name) const {
    const auto* value = reinterpret_cast<const unsigned char*>(node->Value());
    for (size_t i = 0;; ++i) {
        // Past ASCII the decoded name decides, as getName()->equals would.
        if (value[i] >= 0x80) return getName()->equals(name);
        if (value[i] != name[i]) return false;
        if (value[i] == 0) return true;
    }
}

// Decides once how the name is kept, so repeated is() calls don't decode it again. An ASCII name
// is only borrowed from the tree, which must then outlive this object.
DXMLName::DXMLName(const DXMLNode& node) {
    const char* value = node.valueBytes();
    if (isAscii(value)) ascii_ = value;
    else decoded_ = node.getName();
}

bool DXMLName::is(const char16_t* word) const {
    // A null ascii_ means that the constructor stored a decoded string instead.
    if (!ascii_) return decoded_->equals(word);
    for (size_t i = 0;; ++i) {
        if (char16_t(static_cast<unsigned char>(ascii_[i])) != word[i]) return false;
        if (word[i] == 0) return true;
    }
}

bool DXMLNode::isElement() const { return node && node->Type() == TiXmlNode::TINYXML_ELEMENT; }

bool DXMLNode::isText() const { return node && node->Type() == TiXmlNode::TINYXML_TEXT; }

// Compares the tree nodes, not the handles, because each walk makes new handles for the same
// nodes.
bool DXMLNode::equals(const lang::DObject* other) const {
    if (other == this) return true;
    const auto* xml = dynamic_cast<const DXMLNode*>(other);
    return xml && xml->node == node;
}

}  // namespace qmt::guilib
