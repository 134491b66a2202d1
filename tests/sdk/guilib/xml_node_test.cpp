// The XML node layer over TinyXML: parsing from streams, the tree walk, the misuse
// exceptions, the document's life through its nodes and the nesting guard.
#include <string>
#include <vector>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/guilib/xml_nesting.h"
#include "sdk/guilib/xml_node.h"
#include "tests/framework/framework_fixture.h"
#include "tests/sdk/gamelib/gamelib_support.h"
#include "tests/sdk/guilib/guilib_fixture.h"

namespace qmt::test {
namespace {

using gl::DXMLNode;
using gl::DXMLNodePtr;

// The length is passed along, so the parser gets the text without a terminating zero. error may
// stay null when a test needs only the verdict.
DXMLNodePtr ParseText(const std::string& text, gl::DXMLParseError* error = nullptr) {
    lang::DbyteArrayPtr bytes(
        new lang::DbyteArray(int(text.size()), reinterpret_cast<const signed char*>(text.data())));
    return DXMLNode::parse(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes)), error);
}

// Each call walks the tree anew and returns new node objects; compare them with equals, not by
// pointer.
std::vector<DXMLNodePtr> Children(const DXMLNodePtr& node) {
    std::vector<DXMLNodePtr> out;
    const util::DEnumerationPtr e = node->getChildren();
    while (e->hasMoreElements()) out.emplace_back(static_cast<DXMLNode*>(e->nextElement()));
    return out;
}

// A stream without its bytes in memory: it reads them all, fewer than it reports, or fails.
class ReadStream final : public io::DInputStream {
public:
    enum Mode { kWhole, kShort, kFail };
    ReadStream(std::string text, Mode mode) : text_(std::move(text)), mode_(mode) {}
    int32_t available() override { return int32_t(text_.size()); }
    // The other read overloads fail, so a parse that succeeds must have gone through the array
    // overload below.
    int32_t read(void*, int32_t) override { return Fail(); }
    int32_t read(const lang::DbyteArrayPtr& a, int32_t offset, int32_t length) override {
        if (mode_ == kFail) Fail();
        // For the 11 bytes of "<a><b/></a>" a short read delivers 5. No position is kept, so a
        // second call would start from the first byte again, and length must not exceed what
        // available() reports.
        const int32_t n = mode_ == kShort ? length / 2 : length;
        for (int32_t i = 0; i < n; ++i) a[offset + i] = static_cast<signed char>(text_[size_t(i)]);
        return n;
    }
    int32_t read() override { return Fail(); }
    void close() override {}
    void reset() override {}
    int64_t skip(int64_t) override { return 0; }
    int64_t getPosition() override { return 0; }

private:
    static int32_t Fail() { lang::throwException(lang::DIOException); }
    std::string text_;
    Mode mode_;
};

TEST(XmlNodeTest, StreamsWithoutMemoryAreReadInOneCall) {
    const std::string text = "<a><b/></a>";
    EXPECT_FALSE(DXMLNode::parse(io::DInputStreamPtr(new ReadStream(text, ReadStream::kWhole))).isNull());
    for (ReadStream::Mode mode : {ReadStream::kShort, ReadStream::kFail}) {
        gl::DXMLParseError error;
        // A short read is not continued but counts as a failure, and the stream's own exception
        // does not leave parse: both modes end in null with a text in the error.
        EXPECT_TRUE(DXMLNode::parse(io::DInputStreamPtr(new ReadStream(text, mode)), &error).isNull()) << mode;
        EXPECT_FALSE(error.text.empty());
    }
}

TEST(XmlNodeTest, UnreadableDocumentsGiveNull) {
    // The fourth text has nothing malformed in it; it fails because a declaration and a comment
    // leave the document without a root element.
    const char* cases[] = {"<a><b></a>", "", "   ", "<?xml version=\"1.0\"?><!-- only -->", "<a attr='x></a>"};
    for (const char* text : cases) EXPECT_TRUE(ParseText(text).isNull()) << "'" << text << "'";
}

TEST(XmlNodeTest, ChildrenAreEveryNodeButBlankRunsAndAttributesMatchExactly) {
    const DXMLNodePtr root = ParseText("<root Key=\"v\">\n  <empty/>some text<!-- note --></root>");
    ASSERT_FALSE(root.isNull());
    EXPECT_EQ(Narrow(root->getName()), "root");
    EXPECT_EQ(Narrow(root->getAttribute(Str("Key"))), "v");
    // Names are case-sensitive, and an attribute that is not there gives null, not an exception.
    EXPECT_TRUE(root->getAttribute(Str("key")).isNull());
    const std::vector<DXMLNodePtr> kids = Children(root);
    // The line break and the blanks before the empty element form no node, so three remain: the
    // element, the text and the comment.
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_TRUE(kids[0]->isElement());
    EXPECT_EQ(Narrow(kids[0]->getName()), "empty");
    EXPECT_TRUE(Children(kids[0]).empty());
    EXPECT_TRUE(kids[1]->isText());
    EXPECT_EQ(Narrow(kids[1]->getText()), "some text");
    // A comment has its content as its name, the blanks around it included.
    EXPECT_EQ(Narrow(kids[2]->getName()), " note ");
}

TEST(XmlNodeTest, TextIsCondensedAndEntitiesResolved) {
    const DXMLNodePtr root = ParseText("<a>  two\n     words &amp; &#x41;  </a>");
    ASSERT_FALSE(root.isNull());
    // Inner runs of white space shrink to one blank and the outer ones vanish; 0x41 is 65, the
    // letter A.
    EXPECT_EQ(Narrow(Children(root).at(0)->getText()), "two words & A");
}

TEST(XmlNodeTest, MisusesRaiseTheirExceptions) {
    const DXMLNodePtr root = ParseText("<a>text<b/><!--c--></a>");
    ASSERT_FALSE(root.isNull());
    // In document order: 0 is the text, 1 the element b, 2 the comment. Attributes and children
    // are refused on the text, getText on the element.
    const std::vector<DXMLNodePtr> kids = Children(root);
    EXPECT_EQ(raisedCode([&] { kids[0]->getAttribute(Str("x")); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raisedCode([&] { kids[2]->getAttribute(Str("x")); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raisedCode([&] { kids[1]->getText(); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raisedCode([&] { kids[0]->getChildren(); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raisedCode([&] { root->getAttribute(nullptr); }), lang::DNullPointerException);
}

TEST(XmlNodeTest, MalformedUtf8IsReportedWhenDecoded) {
    // 0x80 is a UTF-8 continuation byte with no lead byte before it. The parser lets it through,
    // so a parsed document is no proof of valid text: callers must expect the exception where they
    // read a value.
    const DXMLNodePtr root = ParseText("<a v=\"\x80\">\x80 x</a>");
    ASSERT_FALSE(root.isNull());
    EXPECT_EQ(raisedCode([&] { root->getAttribute(Str("v")); }), lang::DUTFDataFormatException);
    EXPECT_EQ(raisedCode([&] { Children(root).at(0)->getText(); }), lang::DUTFDataFormatException);
}

TEST(XmlNodeTest, NodesOfTheSameChildAreDistinctButEqual) {
    const DXMLNodePtr root = ParseText("<a><b/></a>");
    const DXMLNodePtr first = Children(root).at(0), second = Children(root).at(0);
    EXPECT_NE(first.raw(), second.raw());
    EXPECT_TRUE(first->equals(second.raw()));
    EXPECT_FALSE(first->equals(root.raw()));
    EXPECT_FALSE(first->equals(nullptr));
}

TEST(XmlNodeTest, AChildKeepsTheDocumentAlive) {
    DXMLNodePtr root = ParseText("<a><b name=\"kept\"><c/></b></a>");
    DXMLNodePtr grandchild;
    {
        const DXMLNodePtr child = Children(root).at(0);
        // child ends with this block, so the grandchild cannot depend on its parent's node object.
        grandchild = Children(child).at(0);
        EXPECT_EQ(child->owner.raw(), root.raw());
    }
    EXPECT_EQ(grandchild->owner.raw(), root.raw()) << "every node holds the root, not its parent";
    DXMLNodePtr b = Children(root).at(0);
    // Drops the test's own reference to the root. The document now lives through the owner
    // references of b and grandchild alone, and the names below are still read from it.
    root = nullptr;
    EXPECT_EQ(Narrow(b->getAttribute(Str("name"))), "kept");
    EXPECT_EQ(Narrow(grandchild->getName()), "c");
}

// Builds depth elements inside one another with inner in the innermost, so Nested(2, "x") is
// "<e><e>x</e></e>".
std::string Nested(int depth, const std::string& inner = "") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    s += inner;
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
}

TEST(XmlNodeTest, NestingBeyondTheLimitIsRefusedWithItsPlace) {
    // The limit is inclusive: exactly kMaxDepth levels still parse.
    EXPECT_FALSE(ParseText(Nested(DXMLNode::kMaxDepth)).isNull());
    gl::DXMLParseError error;
    EXPECT_TRUE(ParseText("\n" + Nested(DXMLNode::kMaxDepth + 1), &error).isNull());
    EXPECT_EQ(error.text, "elements nested too deeply");
    EXPECT_EQ(error.row, 2);
    // The leading line break puts the text on row 2. Each "<e>" takes three columns, counted from
    // 1, so this is the opening bracket of the first element beyond the limit.
    EXPECT_EQ(error.column, 3 * DXMLNode::kMaxDepth + 1);
    EXPECT_TRUE(ParseText(Nested(10000), &error).isNull());
    gl::DXMLParseError tiny;
    // An ordinary syntax error fills the same structure as the guard does, with a text and a row.
    EXPECT_TRUE(ParseText("<a><b></a>", &tiny).isNull());
    EXPECT_FALSE(tiny.text.empty());
    EXPECT_EQ(tiny.row, 1);
}

// What the guard skips as TinyXML does, and what it refuses although TinyXML alone might
// read on: each case as (text, refused).
TEST(XmlNodeTest, TheNestingGuardReadsMarkupAsTinyXmlDoes) {
    // Exactly at the limit, so it passes by itself and is refused once an open element stands
    // around it. In the first case below, r and kMaxDepth - 1 levels reach the limit too, and the
    // empty elements x and y inside do not count as a further level.
    const std::string deep = Nested(DXMLNode::kMaxDepth);
    // The refused cases show what must not mislead the count. If the "</e>" after the byte 0xE2
    // lowered the depth, r would no longer count and deep would pass; if the quote in the foo case
    // hid what follows, no nesting would be seen at all.
    struct Case {
        std::string text;
        bool refused;
    } cases[] = {
        {"<r>" + Nested(DXMLNode::kMaxDepth - 1, "<x/><y a=\"<e><e>\"/>") + "</r>", false},
        {"<r><!-- <e><e><e> -->" + Nested(DXMLNode::kMaxDepth - 1) + "</r>", false},
        {"<r><![CDATA[<e><e>]]>" + Nested(DXMLNode::kMaxDepth - 1) + "</r>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE r>" + deep, false},
        {"<r>" + deep + "</r>", true},
        // A quote outside version, encoding and standalone quotes nothing in a declaration.
        {"<?xml foo=\"><r>" + deep + "\"?>", true},
        {"<?xml version=\"1.0\"\xEF\xBB\xBF?>" + deep, true},
        {"<r>\xE2</e>" + deep + "</r>", true},
        {"<r a=\"\xE2\"\"><e>" + deep + "</e></r>", true},
        {"<1 \"><r>" + deep + "\">", true},
    };
    // A null text in the result means that no fault was found. The guard is called directly here,
    // so a refusal cannot come from TinyXML's own errors.
    for (const Case& c : cases)
        EXPECT_EQ(gl::FindXmlNestingFault(c.text.c_str(), c.text.size(), DXMLNode::kMaxDepth).text != nullptr,
                  c.refused)
            << c.text.substr(0, 60);
}

}  // namespace
}  // namespace qmt::test
