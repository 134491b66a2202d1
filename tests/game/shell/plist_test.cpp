// Property lists from small files through the game's file layer: which root a document
// gets, how dictionaries and arrays take their children, and who owns the tree.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>

#include "game/shell/text/plist.h"
#include "tests/engine/core/crt/crt_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// A compact picture of a tree: {key=value,...} in the dictionary's order, [a,b] for arrays,
// 'text' for strings, - for none.
std::string Describe(const CSimpleElement* e) {
    // Kinds are tried in turn, and an element that is neither dictionary, array nor string falls
    // through to "-", as a null pointer does. A test therefore can't tell a missing child from one
    // of another kind by this picture alone.
    if (const CDict* d = asDict(e)) {
        std::string out = "{";
        // The text holds just the opening brace before the first entry, so a size above 1 means a
        // comma is due.
        for (const auto& [key, value] : d->entries()) out += (out.size() > 1 ? "," : "") + key + "=" + Describe(value);
        return out + "}";
    }
    if (const CArray* a = asArray(e)) {
        std::string out = "[";
        for (int32_t i = 0; i < a->count(); ++i) out += (i ? "," : "") + Describe(a->at(i));
        return out + "]";
    }
    if (const CString* s = asString(e)) return "'" + s->text() + "'";
    return "-";
}

// Fixture that turns XML text into a real file and reads it back, so that each row of a table can
// be one string in and one string out.
class Plist : public CrtTest {
protected:
    // Returns the picture and not the root, because the document owns its tree by default and is
    // gone when this returns.
    std::string Read(const std::string& xml) {
        // The file goes into the rom folder, while the document asks for it by its bare name. Each
        // call writes the same file again, so one test can read many documents in turn.
        Put(base_ / "rom" / "list.plist", xml);
        PlistDocument doc("list.plist");
        return Describe(doc.root());
    }
};

// Each row goes through Read, and a mismatch prints the row's name. In the first row the keys sort
// by byte value: 'B' (0x42) comes before 'a' (0x61), and "a" before "ab" because a prefix sorts
// first.
TEST_F(Plist, DocumentsAndTheirTrees) {
    struct Case {
        const char* name;
        const char* xml;
        const char* tree;
    } cases[] = {
        {"dict keys in byte order, shorter first", "<plist><dict><key>b</key><string>1</string><key>ab</key><string>2</string>"
                                                   "<key>B</key><string>3</string><key>a</key><string>4</string></dict></plist>",
         "{B='3',a='4',ab='2',b='1'}"},
        {"a repeated key replaces", "<plist><dict><key>a</key><string>1</string><key>a</key><array/></dict></plist>", "{a=[]}"},
        {"a last key without value stores none", "<plist><dict><key>a</key><string>1</string><key>z</key></dict></plist>",
         "{a='1',z=-}"},
        {"a value of another kind is none", "<plist><dict><key>n</key><integer>3</integer></dict></plist>", "{n=-}"},
        {"children not behind a key are ignored",
         "<plist><dict><string>x</string><key>a</key><string>1</string><true/></dict></plist>", "{a='1'}"},
        {"an unknown element keeps an empty place",
         "<plist><array><string>a</string><integer>1</integer><string>b</string></array></plist>", "['a',-,'b']"},
        {"nested trees", "<plist><array><dict><key>text</key><string>hi</string><key>r</key><array><string>x</string>"
                         "</array></dict></array></plist>",
         "[{r=['x'],text='hi'}]"},
        {"dict before array before string", "<plist><string>s</string><array/><dict/></plist>", "{}"},
        {"array before string", "<plist><string>s</string><array/></plist>", "[]"},
        {"a string root", "<plist><string>just this</string></plist>", "'just this'"},
        {"an empty string", "<plist><string/></plist>", "''"},
        {"UTF-8 text", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><string>\xc3\x9f</string></plist>", "'\xc3\x9f'"},
        {"no plist element", "<dict><key>a</key><string>1</string></dict>", "-"},
        {"nothing readable under plist", "<plist><integer>1</integer></plist>", "-"},
        {"not XML", "<plist><dict><key>a</dict>", "-"},
        {"an empty file", "", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.xml), c.tree) << c.name;
}

// Every level of a tree is a level of the readers' recursion: a document nested 10,000 deep
// is refused, one as deep as a list could sensibly be still reads.
TEST_F(Plist, ADocumentNestedTooDeepIsRefused) {
    // Wraps one string in the given number of arrays: nested(2) gives plist, array, array, string
    // and the matching closing tags.
    const auto nested = [](int levels) {
        std::string xml = "<plist>";
        for (int i = 0; i < levels; ++i) xml += "<array>";
        xml += "<string>x</string>";
        for (int i = 0; i < levels; ++i) xml += "</array>";
        return xml + "</plist>";
    };
    EXPECT_EQ(Read(nested(100)), std::string(100, '[') + "'x'" + std::string(100, ']'));
    // A refusal looks the same as unreadable XML: there is no root at all, not a tree cut off at
    // some depth.
    EXPECT_EQ(Read(nested(10000)), "-");
}

// Constructing a document over a missing file is allowed; the caller learns of it by the null
// root, so the root has to be checked before use.
TEST_F(Plist, AMissingFileHasNoRoot) {
    PlistDocument doc("WyMr/none.plist");
    EXPECT_EQ(doc.root(), nullptr);
}

TEST_F(Plist, LookUpsAnswerNoneForWhatIsNotThere) {
    Put(base_ / "rom" / "list.plist", "<plist><dict><key>a</key><array><string>x</string></array></dict></plist>");
    PlistDocument doc("list.plist");
    const CDict* root = asDict(doc.root());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->get("b"), nullptr);
    const CArray* a = asArray(root->get("a"));
    ASSERT_NE(a, nullptr);
    // The array holds one element, so 0 is the sole valid index; -1 and 1 test the places just
    // outside both ends.
    EXPECT_EQ(a->at(-1), nullptr);
    EXPECT_EQ(a->at(1), nullptr);
    // The element exists but is a string, so asking for it as a dictionary gives null instead of a
    // miscast pointer.
    EXPECT_EQ(asDict(a->at(0)), nullptr);
    EXPECT_EQ(asString(a->at(0))->text(), "x");
}

TEST_F(Plist, AUserThatTakesTheTreeOverKeepsIt) {
    Put(base_ / "rom" / "list.plist", "<plist><array><string>kept</string></array></plist>");
    // Declared outside the block so that the pointer is still in scope once the document has been
    // destroyed.
    CSimpleElement* root = nullptr;
    {
        PlistDocument doc("list.plist");
        root = doc.root();
        // Has to be cleared while the document is alive: its destructor would otherwise take the
        // tree with it and leave root dangling.
        doc.ownsRoot = false;
    }
    EXPECT_EQ(Describe(root), "['kept']");
    // With ownership taken over, freeing the tree is this test's duty; deleting the root is enough
    // for its children too.
    delete root;
}

// Calls the factory directly, without a document around it. The last element, Dict, shows that
// names are matched by case.
TEST(PlistElement, MadeByElementName) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string("<r><dict/><array/><string>s</string><integer>1</integer><Dict/></r>"));
    // Runs in step with the five children of r; a child added to the XML needs its entry here, or
    // the index runs past the end.
    const char* kinds[] = {"{}", "[]", "'s'", "-", "-"};
    int i = 0;
    for (pugi::xml_node n : xml.child("r").children()) {
        CSimpleElement* e = createPlistElement(n.name(), n);
        EXPECT_EQ(Describe(e), kinds[i++]) << n.name();
        delete e;
    }
}

TEST_F(Plist, DumpPrintsKeysAndStringsInOrder) {
    Put(base_ / "rom" / "list.plist",
        "<plist><dict><key>b</key><string>2</string><key>a</key><array><string>x</string><integer/></array></dict></plist>");
    PlistDocument doc("list.plist");
    // Checked before the capture starts, since a failed ASSERT returns at once and would leave
    // stderr captured for later tests.
    ASSERT_NE(doc.root(), nullptr);
    testing::internal::CaptureStderr();
    doc.root()->dump();
    // Flushed before the captured text is fetched, so that nothing still held in the stream's
    // buffer is missed.
    zu::fflush(zu::stderr_());
    // The lines follow the dictionary's key order, a before b, though the file has b first. The
    // integer in the array prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<a>  x\n<b>  2\n");
}

}  // namespace
}  // namespace zu::test
