/*
 * Tests DStringManager, which loads key=value texts through a resource locator and looks them up
 * by key. MapLocator serves files from a map and notes each name opened, so a test writes a file,
 * loads it and reads values back without touching a disk. A lookup that finds nothing returns the
 * key itself, which is how many cases show that a line was ignored. Two encodings are used: 0
 * takes one byte per character, 2 is UTF-8.
 */
#include <cstring>
#include <map>
#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::util {
namespace {

using lang::DStringPtr;

// Resources by name from the test's own bytes; an unknown name raises DIOException.
class MapLocator final : public lang::DObject, public io::DResourceLocator {
public:
    // The DObject base is listed first, so it is already built when the locator base receives this
    // pointer.
    MapLocator() : io::DResourceLocator(this) {}
    io::DInputStreamPtr getResourceAsStream(const DStringPtr& name) override {
        std::string key;
        for (int i = 0; i < name->length(); ++i) key += static_cast<char>(name->charAt(i));
        // Noted before the lookup, so names that are not found appear here too.
        opened += key + " ";
        auto it = files.find(key);
        if (it == files.end()) lang::throwException(lang::DIOException);
        const std::string& b = it->second;
        lang::DbyteArrayPtr bytes(
            new lang::DbyteArray(static_cast<int>(b.size()), reinterpret_cast<const signed char*>(b.data())));
        return io::DInputStreamPtr(new io::DByteArrayInputStream(bytes));
    }
    std::map<std::string, std::string> files;
    std::string opened;
};

// writeUTF records of ASCII lines.
std::string records(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) {
        const size_t n = std::strlen(l);
        // The length goes first as two bytes, high byte first: "a=b" becomes 0, 3 and then its
        // three characters.
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
        out += l;
    }
    return out;
}

// A null string becomes a visible text, so a comparison fails with a message instead of reading
// through null.
std::u16string u16(const DStringPtr& s) { return s ? std::u16string(s->text(), static_cast<size_t>(s->length())) : u"<null>"; }

class StringManagerTest : public testing::Test {
protected:
    void SetUp() override {
        locator_ = new MapLocator();
        // Mode 1 adds ".txt" to a name that lacks it, which lets the tests load "f" from "f.txt".
        manager_ = new DStringManager(1);
        manager_->setResourceLocator(io::DResourceLocatorPtr(locator_.raw()));
    }
    std::u16string get(const char16_t* k) { return u16(manager_->getString(DStringPtr(k))); }
    void load(const char16_t* name, int encoding) { manager_->load(DStringPtr(name), encoding, true, false); }

    lang::DPtr<MapLocator> locator_;
    lang::DPtr<DStringManager> manager_;
};

TEST_F(StringManagerTest, KeyLinesCommentsAndLineEnds) {
    // The line is cut at the first "=" after its first character, so "k==b" gives "k" and "=b",
    // and "==x" gives "=" and "x". A lone carriage return ends a line just like a newline.
    locator_->files["texts/main.txt"] =
        "a=b\nk==b\n==x\nnoequals\n// c=d\n\nafter=blank\r\ncr=1\rlf=2\ne=\xE9\nlast=1";
    load(u"texts/main", 0);
    struct Row {
        const char16_t *key, *value;
    } rows[] = {{u"a", u"b"},   {u"k", u"=b"},    {u"=", u"x"},          {u"after", u"blank"},
                {u"cr", u"1"},  {u"lf", u"2"},    {u"e", u"\u00E9"},     {u"last", u"1"},
                {u"noequals", u"noequals"}, {u"// c", u"// c"}, {u"missing", u"missing"}};
    // The message shows the first two units of the key; for a one-letter key the second is its
    // ending zero, still inside the literal.
    for (const Row& r : rows) EXPECT_EQ(get(r.key), r.value) << std::string(r.key, r.key + 2);
    // Eight of the rows are stored entries; the last three only return their own key.
    EXPECT_EQ(manager_->getTable()->size(), 8);
}

TEST_F(StringManagerTest, Utf8DropsByteOrderMarksAndKeepsAnUnendedLastLine) {
    // The marks go both at the start and in the middle of a line. The literal is split before the
    // "e", which would otherwise be read as part of the hex escape.
    locator_->files["f.txt"] = "\xEF\xBB\xBFname=Gr\xC3\xBC\xC3\x9F" "e\nsign=\xE2\x82\xAC\xEF\xBB\xBF!\ncut=ab\xE2\x82";
    load(u"f", 2);
    EXPECT_EQ(get(u"name"), u"Grüße");
    EXPECT_EQ(get(u"sign"), u"€!");
    EXPECT_EQ(get(u"cut"), u"ab");  // a character cut by the end is dropped
}

TEST_F(StringManagerTest, IncludesResolveAgainstTheTopLevelFolder) {
    // Names are put in lower case, looked up in the folder of the loaded file and given ".txt" if
    // needed: "Sub.TXT" opens "texts/sub.txt". A missing file on a line of its own is passed over,
    // and loading goes on.
    locator_->files["texts/main.txt"] =
        "#include_txt Sub.TXT\n"
        "#INCLUDE_MYRK names\n"
        "after=equals\n"
        "#INCLUDE missing.txt\n"
        "#INCLUDE main.txt\n"  // itself: bounded, then dropped
        "greeting=#INCLUDE_TXT hello.txt\n"
        "top=1\n";
    locator_->files["texts/sub.txt"] = "sub=\xE9\n";
    locator_->files["texts/names.txt"] = records({"KEY: value", "a=b"});
    locator_->files["texts/hello.txt"] = "hi\nthere";
    load(u"texts/main.txt", 0);
    EXPECT_EQ(get(u"sub"), u"\u00E9");
    EXPECT_EQ(get(u"KEY"), u"value");
    EXPECT_EQ(get(u"a=b"), u"a=b");  // no ":" in it: ignored
    EXPECT_EQ(get(u"after"), u"equals");
    // An include used as a value takes the whole text, with each line ended by a newline, even the
    // last.
    EXPECT_EQ(get(u"greeting"), u"hi\nthere\n");
    EXPECT_EQ(get(u"top"), u"1");
    EXPECT_NE(locator_->opened.find("texts/sub.txt "), std::string::npos);
}

TEST_F(StringManagerTest, FailuresAndWhatStays) {
    EXPECT_EQ(test::raisedCode([&] { load(u"absent", 0); }), lang::DIOException);
    locator_->files["t.txt"] = "a=1\n";
    for (int encoding : {-1, 3})
        EXPECT_EQ(test::raisedCode([&] { load(u"t", encoding); }), lang::DIllegalArgumentException) << encoding;
    // Here the missing file stands as a value, and that raises. Entries read before it stay, while
    // the lines after it are not reached, so "c" returns its own key.
    locator_->files["v.txt"] = "a=1\nb=#INCLUDE gone.txt\nc=3\n";
    EXPECT_EQ(test::raisedCode([&] { load(u"v", 0); }), lang::DIOException);
    EXPECT_EQ(get(u"a"), u"1");
    EXPECT_EQ(get(u"c"), u"c");
    lang::DPtr<DStringManager> bare(new DStringManager(0));
    EXPECT_EQ(test::raisedCode([&] { bare->load(DStringPtr(u"t.txt"), 0, true, false); }), lang::DNullPointerException);
    // A stream passed in directly needs no locator; the code 0 means nothing was raised, even for
    // empty input.
    EXPECT_EQ(test::raisedCode([&] {
                  bare->loadFromStream(DStringPtr(u"x"), io::DInputStreamPtr(new io::DByteArrayInputStream(
                                                           lang::DbyteArrayPtr(new lang::DbyteArray(0)))),
                                       0, false, false);
              }),
              0);
}

TEST_F(StringManagerTest, LookupsNumbersCaseAndTables) {
    locator_->files["n.txt"] = "hex=0x1F\ndec=42\nbad=4x\nword=Hello\n";
    // The last argument puts the keys in upper case, so "hex" is found as "HEX". Its value 0x1F is
    // 16 + 15 = 31.
    manager_->load(DStringPtr(u"n"), 0, true, true);
    EXPECT_EQ(manager_->getInt(DStringPtr(u"HEX"), -1), 31);
    EXPECT_EQ(manager_->getInt(DStringPtr(u"DEC"), -1), 42);
    // "4x" is not a number as a whole, so the default is returned, not 4.
    EXPECT_EQ(manager_->getInt(DStringPtr(u"BAD"), -1), -1);
    EXPECT_EQ(manager_->getInt(DStringPtr(u"none"), 7), 7);
    // Set after loading, so the change of case happens at lookup and not when the value is stored.
    manager_->setUpperCaseValues(true);
    EXPECT_EQ(get(u"WORD"), u"HELLO");

    DHashtablePtr other(new DHashtable(11, 75));
    other->put(lang::DObjectPtr(DStringPtr(u"k").raw()), lang::DObjectPtr(DStringPtr(u"v").raw()));
    // The flag decides between using the given table itself and copying it. Only the first manager
    // sees the entry added afterwards.
    lang::DPtr<DStringManager> shared(new DStringManager(other, false)), copied(new DStringManager(other, true));
    other->put(lang::DObjectPtr(DStringPtr(u"late").raw()), lang::DObjectPtr(DStringPtr(u"1").raw()));
    EXPECT_EQ(u16(shared->getString(DStringPtr(u"late"))), u"1");
    EXPECT_EQ(u16(copied->getString(DStringPtr(u"late"))), u"late");
    manager_->putAll(other, false);
    // The four loaded entries are gone, and only "k" and "late" remain: with false, putAll
    // replaces the content instead of adding to it.
    EXPECT_EQ(manager_->getTable()->size(), 2);
}

TEST_F(StringManagerTest, ResetEmptiesTheTableAndTakesTheMode) {
    locator_->files["r.txt"] = "a=1\n";
    locator_->files["r"] = "a=2\n";
    load(u"r", 0);
    manager_->setUpperCaseValues(true);
    // Holds the old table, so it can still be examined after the reset.
    const DHashtablePtr before = manager_->getTable();
    manager_->reset(0);
    EXPECT_NE(manager_->getTable().raw(), before.raw()) << "a new table";
    EXPECT_EQ(manager_->getTable()->size(), 0);
    EXPECT_EQ(before->size(), 1) << "the old table is left as it was";
    load(u"r", 0);
    EXPECT_EQ(get(u"a"), u"2") << "mode 0 opens the name as given";
    manager_->reset(1);
    load(u"r", 0);
    EXPECT_EQ(get(u"a"), u"1") << "mode 1 adds \".txt\"";
    locator_->files["w.txt"] = "w=low\n";
    load(u"w", 0);
    EXPECT_EQ(get(u"w"), u"low") << "upper-case values are off again";
}

TEST(StringSplitTest, Table) {
    // Empty parts are kept at both ends, and an empty text is one empty part. Matching goes from
    // the left, so "a---b" cut at "--" leaves "-b".
    struct Row {
        const char16_t *text, *separator;
        std::initializer_list<const char16_t*> parts;
    } rows[] = {
        {u"a,b,", u",", {u"a", u"b", u""}},
        {u"a--b", u"--", {u"a", u"b"}},
        {u",", u",", {u"", u""}},
        {u"", u",", {u""}},
        {u"a---b", u"--", {u"a", u"-b"}},
    };
    for (const Row& r : rows) {
        lang::DStringArrayPtr got = DStringManager::split(DStringPtr(r.text), DStringPtr(r.separator));
        // An ASSERT, because reading the parts below with a wrong count would go past the end of
        // the array.
        ASSERT_EQ(got->length(), static_cast<int>(r.parts.size())) << std::u16string(r.text).size();
        int i = 0;
        for (const char16_t* p : r.parts) EXPECT_EQ(u16(DStringPtr(got->elementAt(i++))), p);
    }
    EXPECT_EQ(DStringManager::splitByChar(DStringPtr(u"a,b,"), u',')->length(), 3);
    // An empty separator is refused with an exception, and so is a null text.
    EXPECT_EQ(test::raisedCode([] { DStringManager::split(DStringPtr(u"a"), DStringPtr(u"")); }),
              lang::DIllegalArgumentException);
    EXPECT_EQ(test::raisedCode([] { DStringManager::split(nullptr, DStringPtr(u",")); }), lang::DNullPointerException);
}

}  // namespace
}  // namespace qmt::util
