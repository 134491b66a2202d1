// The game library's resource manager over a data folder and ZIP archives from the archive
// writer: which source wins, leading separators, sizes, picture names and the default archive.
#include <algorithm>

#include "framework/ostrel/gamelib/src/gamelib/resource_manager.h"
#include "framework/ostrel/src/common/io/archive.h"
#include "tests/framework/io/io_fixture.h"
#include "tests/framework/io/zip_writer.h"

namespace qmt::test {
namespace {

using gamelib::ResourceManager;
using gamelib::ResourceManagerPtr;

// Asks for as many bytes as available() reports in a single read, then shrinks the text to the
// count that read returned. A negative count is taken as 0 and gives an empty text.
std::string textOf(const io::DInputStreamPtr& in) {
    std::string out(static_cast<size_t>(in->available()), '\0');
    if (!out.empty()) out.resize(static_cast<size_t>(std::max(0, in->read(out.data(), in->available()))));
    return out;
}

// Gives each test plain files, a broken archive, first.zip and a manager without archives. The
// same names occur in several sources with different contents, so the text that comes back tells
// which source was used.
class Resources : public IoTest {
protected:
    void SetUp() override {
        IoTest::SetUp();
        // The default archive is static state shared by the tests, so each one starts by clearing
        // it.
        io::DArchive::setDefaultArchive(nullptr);
        put(rom() / "a.txt", std::string("file"));
        put(rom() / "pic.jpg", std::string("file jpg"));
        put(rom() / "junk.zip", std::string("not an archive"));
        // The second archive lies inside the first; entries are deflated, so that sizes are
        // the uncompressed ones.
        const Bytes inner = ZipWriter::write({{"b.txt", "second b"}, {"c.txt", "second c", true}});
        // inner.zip is written only as an entry of first.zip, not into the folder, so it can be
        // added only through the archive that holds it.
        put(rom() / "first.zip", ZipWriter::write({{"a.txt", "first a"},
                                                   {"b.txt", "first b, longer", true},
                                                   {"pic.png", "archive png"},
                                                   {"icon.jpg", "archive jpg"},
                                                   {"icon.png", "icon png"},
                                                   {"inner.zip", std::string(inner.begin(), inner.end())}}));
        manager_ = new ResourceManager;
    }
    void TearDown() override {
        manager_ = nullptr;
        IoTest::TearDown();
    }
    // The order matters, since the second archive is found inside the first. A failed assertion
    // returns only from this helper, and the calling test runs on.
    void addBoth() {
        ASSERT_EQ(raised([&] { manager_->addArchive(str("first.zip"), str("")); }), 0u);
        ASSERT_EQ(raised([&] { manager_->addArchive(str("inner.zip"), str("")); }), 0u);
    }
    ResourceManagerPtr manager_;
};

TEST_F(Resources, SourcesAreSearchedInTheirOrder) {
    addBoth();
    ASSERT_EQ(manager_->archiveCount(), 2);
    // In the flags below, 1 searches the archives and 2 the plain files; 3 does both, files first.
    // With kImage every chosen source is tried for .png before any is tried for .jpg, so "pic"
    // with 3 gives the archive's png although the folder holds pic.jpg.
    constexpr int32_t kImage = ResourceManager::TRY_IMAGE_EXTENSIONS;
    struct Case {
        const char* name;
        int32_t flags;
        const char* found;            // null: nothing
        const char* asked = nullptr;  // the name a plain file is opened with
    } cases[] = {
        {"a.txt", 3, "file"},               // a plain file wins over an archive entry
        {"a.txt", 1, "first a"},
        {"a.txt", 2, "file"},
        {"b.txt", 3, "first b, longer"},    // the earlier archive wins
        {"c.txt", 7, "second c"},
        {"c.txt", 2, nullptr},
        {"/a.txt", 3, "file", "a.txt"},     // one leading separator goes
        {"//a.txt", 2, "file", "/a.txt"},   // only one
        {"\\b.txt", 1, "first b, longer"},
        {"pic", 3 | kImage, "archive png"},  // png (file, archives) before jpg
        {"pic", 2 | kImage, "file jpg"},
        {"icon", 3 | kImage, "icon png"},
        {"icon.jpg", 3 | kImage, nullptr},  // icon.jpg.png, icon.jpg.jpg only
        {"icon.jpg", 3, "archive jpg"},
        {"pic", 3, nullptr},                // the bare name without the extension flag
        {"none", 7, nullptr},
    };
    for (const Case& c : cases) {
        const lang::DStringPtr name = str(c.name);
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        // A missing resource shows in three ways: size -1, false from exists, and an exception
        // from open.
        if (!c.found) {
            EXPECT_EQ(manager_->getSize(name, c.flags), -1);
            EXPECT_FALSE(manager_->exists(name, c.flags));
            EXPECT_EQ(raised([&] { manager_->open(name, c.flags); }), lang::DIOException);
            continue;
        }
        const io::DInputStreamPtr in = manager_->open(name, c.flags);
        if (c.asked) {
            EXPECT_EQ(utf8(in->getName()), c.asked);
        }
        EXPECT_EQ(textOf(in), c.found);
        // The size is that of the text itself: "first b, longer" counts 15 bytes although its
        // entry is deflated.
        EXPECT_EQ(manager_->getSize(name, c.flags), static_cast<int32_t>(std::string(c.found).size()));
        EXPECT_TRUE(manager_->exists(name, c.flags));
    }
}

// The locator calls take no flags; they use searchFlags as it stands at each call, so the same
// locator answers differently once the field changes from 3 to 2.
TEST_F(Resources, TheLocatorUsesTheCurrentFlags) {
    addBoth();
    io::DResourceLocatorPtr locator(manager_.raw());
    manager_->searchFlags = 3;
    EXPECT_EQ(textOf(locator->getResourceAsStream(str("a.txt"))), "file");
    EXPECT_EQ(textOf(locator->getImageResourceAsStream(str("pic"))), "archive png");
    EXPECT_EQ(locator->getResourceSize(str("b.txt")), 15);
    EXPECT_TRUE(locator->resourceExists(str("c.txt")));
    manager_->searchFlags = 2;
    EXPECT_FALSE(locator->resourceExists(str("c.txt")));
    EXPECT_EQ(textOf(locator->getImageResourceAsStream(str("pic"))), "file jpg");
    EXPECT_EQ(raised([&] { locator->getResourceAsStream(lang::DStringPtr()); }), lang::DNullPointerException);
}

TEST_F(Resources, WithoutArchivesNothingIsFoundInThem) {
    // Flag 1 leaves out plain files, so a.txt is not found although it lies in the folder.
    manager_->searchFlags = 1;
    io::DResourceLocatorPtr locator(manager_.raw());
    EXPECT_EQ(locator->getResourceSize(str("a.txt")), -1);
    EXPECT_FALSE(locator->resourceExists(str("a.txt")));
    EXPECT_EQ(raised([&] { locator->getResourceAsStream(str("a.txt")); }), lang::DIOException);
    // An archive that is missing or damaged is not added.
    EXPECT_EQ(raised([&] { manager_->addArchive(str("first.zip"), str("")); }), lang::DIOException);
    manager_->searchFlags = 2;
    // Flag 2 lets junk.zip be found, so this failure comes from its contents. Which exception is
    // raised is left open.
    EXPECT_NE(raised([&] { manager_->addArchive(str("junk.zip"), str("")); }), 0u);
    EXPECT_EQ(manager_->archiveCount(), 0);
    EXPECT_FALSE(io::DArchive::getDefaultArchive());
}

TEST_F(Resources, TheFirstArchiveIsTheDefaultUntilTheManagerGoes) {
    addBoth();
    const io::DArchivePtr first = io::DArchive::getDefaultArchive();
    ASSERT_TRUE(first);
    // Only first.zip has an entry called inner.zip, so a positive size identifies it.
    EXPECT_EQ(first->getEntrySize(str("inner.zip")) > 0, true) << "the first archive, not the second";
    // The local pointer still holds the archive here; what goes with the manager is its place as
    // the default.
    manager_ = nullptr;
    EXPECT_FALSE(io::DArchive::getDefaultArchive());
    // Also when someone else set it.
    io::DArchive::setDefaultArchive(first);
    ResourceManagerPtr other(new ResourceManager);
    other->addArchive(str("first.zip"), str(""));
    // Adding an archive does not replace a default that is already set, so the pointer is still
    // the one from before.
    EXPECT_EQ(io::DArchive::getDefaultArchive().raw(), first.raw());
    other = nullptr;
    EXPECT_FALSE(io::DArchive::getDefaultArchive());
}

}  // namespace
}  // namespace qmt::test
